# Registration of tests that use the X display: windows of the program, real input through
# XTEST, the program itself in a process of its own. They run under Xvfb where there is no
# display (./scripts/test starts one).
#
#   orbitview_add_gui_test(<target> LABEL <label> [TIMEOUT <seconds>])
#     every test of the GoogleTest executable <target> as a test of its own, found when ctest
#     runs (DISCOVERY_MODE PRE_TEST, so the build needs no display).
#   orbitview_add_gui_test(<target> LABEL <label> NAME <name> FILTER <gtest filter>
#                          [ENVIRONMENT <NAME=value>...] [TIMEOUT <seconds>])
#     one more run of <target> under <name>: the tests the filter names, with that environment.
#
# Each test holds the lock x_display, so that no window of one test covers another's while real
# input goes to it, and carries <label> (gui, program, storm: see docs/testing.md).
function(orbitview_add_gui_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;NAME;FILTER" "ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_LABEL)
    message(FATAL_ERROR "orbitview_add_gui_test(${target}): LABEL is needed; "
                        "not understood: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(properties RESOURCE_LOCK x_display LABELS ${arg_LABEL})
  set(environment ${arg_ENVIRONMENT})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    # A program that waits on a server that stopped answering says where, before the timeout.
    math(EXPR report_after "${arg_TIMEOUT} - 20")
    list(APPEND environment ORBITVIEW_HANG_REPORT_AFTER=${report_after})
  endif()
  if(arg_NAME)
    if(NOT arg_FILTER)
      message(FATAL_ERROR "orbitview_add_gui_test(${target} NAME ${arg_NAME}): FILTER is needed")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${target} --gtest_filter=${arg_FILTER})
    set_tests_properties(${arg_NAME} PROPERTIES ${properties})
    if(environment)
      set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  else()
    if(arg_FILTER OR arg_ENVIRONMENT)
      message(FATAL_ERROR "orbitview_add_gui_test(${target}): FILTER and ENVIRONMENT go with NAME")
    endif()
    # Cases of a table are named by their row (a name generator), not by their printed value.
    if(environment)
      list(APPEND properties ENVIRONMENT "${environment}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES ${properties})
  endif()
endfunction()
