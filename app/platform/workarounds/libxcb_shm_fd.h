// Works around libxcb 1.15 losing the file descriptor of an MIT-SHM 1.2 segment that the X
// server sends ahead of its reply (see libxcb_shm_fd.cpp: what it does, and how to
// tell when it can go).
#pragma once

// Before Qt starts on X11. Where the program's own answer to Qt's MIT-SHM version query is the
// one that Qt's platform plugin binds to, Qt makes its segments itself and nothing needs doing;
// otherwise Qt's MIT-SHM is switched off (QT_XCB_NO_MITSHM=1, unless the user set it), and the
// window's image goes through the connection instead.
void KeepShmSegmentsOffTheConnection();
