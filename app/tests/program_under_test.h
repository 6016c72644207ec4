// The viewer as a separate process on the test's X display: started with extra environment,
// its windows found through _NET_WM_PID, closed as a window manager's close box does.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "testsupport/x_input.h"

// The lines of what the program wrote on its standard error that are its own reports of a
// failure: its error box's text ("Error: ChoosePixelFormat failed") and its lines about the
// display ("orbitview: cannot connect to ..."). What the libraries under it write there is none of
// them, whatever it says: Mesa tells of each driver it tried before the one that works ("MESA:
// error: ZINK: vkCreateInstance failed ..."), and of DRI3 missing on a virtual X screen.
std::vector<std::string> ProgramErrorLines(const std::string& said);

class ProgramUnderTest {
public:
    // Starts the program with these "NAME=value" entries added to the environment. Its
    // standard error goes to a file that Stderr() reads.
    explicit ProgramUnderTest(const std::string& path, const std::vector<std::string>& env = {});
    ~ProgramUnderTest();  // kills the program if it still runs

    // The first mapped top-level window of the program whose title is the given one; 0 when
    // none appears within the time.
    unsigned long WaitForWindow(const std::string& title, int milliseconds = 10000);
    std::string TextOf(unsigned long window);  // the window's title

    // Asks the window to close (WM_DELETE_WINDOW).
    void Close(unsigned long window);
    // Presses and releases Return with the keyboard focus on the window.
    void PressReturnOn(unsigned long window);
    // Moves the pointer to a point of the window and presses or releases a mouse button there.
    void PressButtonAt(unsigned long window, int x, int y, int button);
    void MovePointerTo(unsigned long window, int x, int y);
    void ReleaseButton(int button);

    std::string Stderr() const;
    std::vector<std::string> ErrorLines() const { return ProgramErrorLines(Stderr()); }
    pid_t Pid() const { return pid_; }

    // The title of every distinct window of the program seen while waiting on it so far.
    std::vector<std::string> WindowsSeen() const;

    // The exit status, or -1 when the program has not ended within the time.
    int WaitForExit(int milliseconds = 10000);
    bool Running();
    // How many times the program's main thread has gone to sleep and been woken again (its
    // voluntary context switches): each pass of its event loop that waited, for an event or a
    // timer. -1 where the program has ended.
    long MainThreadWakeups() const;

private:
    std::vector<unsigned long> Windows();  // and notes them as seen
    std::map<unsigned long, std::string> seen_;
    pid_t pid_;
    std::string stderrPath_;
    int status_ = -1;
    _XDisplay* display_;
    XInput input_;
};
