// Works around libxcb 1.15 (Debian 12) losing a file descriptor that the X server passes ahead
// of its reply: the program answers Qt's MIT-SHM version query with 1.1 at most, so that Qt
// never asks for a segment as a descriptor.
//
// It can go when a run of the storm test (`./scripts/test -R StormTest`, three times) with this
// file, its call and the link option of app/platform/workarounds/CMakeLists.txt taken out shows
// neither "failed to mmap segment from X server" nor "The X11 connection broke (error 7)": a libxcb
// that keeps a descriptor which comes before its reply, or a Qt that makes its segments itself
// at 1.2 too. The program test ShownProgram.KeepsTheWindowImageInSharedMemoryOfItsOwn goes on
// checking that the image is shared.
//
// What goes wrong: Qt's X11 backing store keeps each window's image in memory shared with the
// server. From a server that offers MIT-SHM 1.2 it takes a new segment on every resize of a
// window as a file descriptor that comes with the reply. When the program has fallen behind
// the server's output (a storm of input), the server sends that descriptor with the oldest
// bytes it still has to send, long before the reply itself; libxcb then takes it for a
// descriptor nobody asked for, closes it and shuts the connection
// (XCB_CONN_CLOSED_FDPASSING_FAILED, "The X11 connection broke (error 7)"), or loses it while
// reading a long event ("failed to mmap segment from X server (9: Bad file descriptor)") and
// waits for it for ever. Below 1.2 Qt makes the segment itself (System V shared memory) and
// only names it in a request: nothing but bytes travels. So the program answers Qt's version
// query with the server's own reply, 1.1 at most. Qt still tries a segment with the server
// first and goes without shared memory where the server cannot attach it (a display on another
// machine or in another IPC namespace).
//
// Measured gain, against MIT-SHM switched off: docs/startup.md, "Shared images with the X
// server".
#include "app/platform/workarounds/libxcb_shm_fd.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

extern "C" xcb_shm_query_version_reply_t* xcb_shm_query_version_reply(
    xcb_connection_t* connection, xcb_shm_query_version_cookie_t cookie,
    xcb_generic_error_t** error);

namespace {

// Whether the program's own xcb_shm_query_version_reply is the one that Qt's platform plugin
// binds to: the program exports it (the link option of app/platform/workarounds/CMakeLists.txt),
// and the program comes first wherever a library looks a symbol up.
bool AnswersShmVersion() {
    return dlsym(RTLD_DEFAULT, "xcb_shm_query_version_reply") ==
           reinterpret_cast<void*>(&xcb_shm_query_version_reply);
}

}  // namespace

void KeepShmSegmentsOffTheConnection() {
    if (!AnswersShmVersion() && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

// The server's reply to Qt's MIT-SHM version query, at most 1.1 (exported from every program
// that links the toolkit, so that Qt's platform plugin binds to it instead of libxcb-shm's).
extern "C" xcb_shm_query_version_reply_t* xcb_shm_query_version_reply(
    xcb_connection_t* connection, xcb_shm_query_version_cookie_t cookie,
    xcb_generic_error_t** error) {
    using Reply =
        xcb_shm_query_version_reply_t* (*)(xcb_connection_t*, xcb_shm_query_version_cookie_t,
                                           xcb_generic_error_t**);
    // Whoever calls this links libxcb-shm, so it is loaded.
    static const Reply library = [] {
        void* handle = dlopen("libxcb-shm.so.0", RTLD_LAZY | RTLD_NOLOAD);
        return handle ? reinterpret_cast<Reply>(dlsym(handle, "xcb_shm_query_version_reply"))
                      : nullptr;
    }();
    if (error) *error = nullptr;
    if (!library) {
        xcb_discard_reply(connection, cookie.sequence);
        return nullptr;  // to Qt: no MIT-SHM
    }
    xcb_shm_query_version_reply_t* reply = library(connection, cookie, error);
    if (reply && (reply->major_version > 1 || reply->minor_version >= 2)) {
        reply->major_version = 1;
        reply->minor_version = 1;
    }
    return reply;
}
