// The window toolkit of the viewer, built on Qt Widgets: the controls, the form, the
// application object and the services that the main window's handlers call.
#pragma once

#include "app/application.h"
#include "app/controls.h"
#include "app/decimal_separator.h"
#include "app/floating_point.h"
#include "app/form.h"
#include "app/message_box.h"
