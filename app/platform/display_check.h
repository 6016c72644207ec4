// The display checked before Qt starts: a display that cannot be opened ends the program with
// one clear line and status 1, where Qt would abort and tell the user to reinstall.
#pragma once

#include <string>

struct xcb_connection_t;

// On the X11 platform (QT_QPA_PLATFORM xcb and nothing else), opens the display in DISPLAY
// once; when that fails, ends the program with one line on the standard error and status 1.
// On other platforms it does nothing.
class DisplayCheck {
public:
    explicit DisplayCheck(const char* programPath);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Whether the program runs on X11 and nothing else (then the display is there).
    bool OnlyX11() const { return x11_; }
    // The program's name for its messages: the last part of programPath ("orbitview").
    static const std::string& ProgramName();
    // The display's name, as DISPLAY gives it.
    static std::string DisplayName();

    // Closes the check's connection: once Qt has its own. Until then it stays open, since an
    // X server whose last client leaves resets itself and turns away whoever connects in the
    // meantime.
    void Close();

    // Qt fails to start on a platform other than X11 with an abort; this turns that into one
    // line and status 1 as well. Installed for the construction of QApplication only.
    class StartGuard {
    public:
        StartGuard();
        ~StartGuard();
        StartGuard(const StartGuard&) = delete;
        StartGuard& operator=(const StartGuard&) = delete;
    };

private:
    xcb_connection_t* connection_ = nullptr;
    bool x11_ = false;
};
