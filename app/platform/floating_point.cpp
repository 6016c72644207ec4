#include "app/platform/floating_point.h"

#include <cfenv>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

void MaskFloatingPointExceptions() {
    // SSE on x86-64, the FPCR's trap enables on ARM64 (off when a process starts, and optional
    // in the hardware): no exception traps.
    fedisableexcept(FE_ALL_EXCEPT);
    fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    // The x87 unit, which does the orbit arithmetic here: all exceptions masked, 64-bit
    // precision, round to nearest (0x037f).
    fpu_control_t cw = _FPU_DEFAULT;
    _FPU_SETCW(cw);
#endif
}
