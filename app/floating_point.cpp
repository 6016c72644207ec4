#include "app/floating_point.h"

#include <cfenv>
#include <fpu_control.h>

void MaskFloatingPointExceptions() {
    fedisableexcept(FE_ALL_EXCEPT);
    // x87: all exceptions masked, 64-bit precision, round to nearest.
    fpu_control_t cw = _FPU_DEFAULT;
    _FPU_SETCW(cw);
}
