// The window toolkit of the viewer, built on Qt Widgets: the controls, the form, the
// application object and the services that the main window's handlers call.
#pragma once

#include "app/platform/decimal_separator.h"
#include "app/platform/floating_point.h"
#include "app/toolkit/application.h"
#include "app/toolkit/controls.h"
#include "app/toolkit/form.h"
#include "app/toolkit/message_box.h"
