/*
 * Checks the display on construction, then Watch swaps the check's own connection for a watch on
 * Qt's.
 */
#include "app/platform/display_connection.h"

#include <QGuiApplication>

#include "app/platform/display_watch.h"
#include "app/platform/workarounds/libxcb_shm_fd.h"

DisplayConnection::DisplayConnection(const char* programPath) : check_(programPath) {
    if (check_.OnlyX11()) KeepShmSegmentsOffTheConnection();
}

// Defaulted here because unique_ptr needs the complete DisplayWatch to delete it.
DisplayConnection::~DisplayConnection() = default;

void DisplayConnection::Watch() {
    // Qt has its own connection now.
    check_.Close();
    if (!check_.OnlyX11() || watch_) return;
    // Without a QGuiApplication, Watch has closed the check's connection and starts nothing.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    watch_ = std::make_unique<DisplayWatch>(connection, DisplayCheck::ProgramName(),
                                            DisplayCheck::DisplayName());
}
