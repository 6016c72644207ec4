// The watch on Qt's X connection while the program runs: the moment the X server closes it
// (it ended, crashed, or the session closed), the program says so in one line and ends with
// status 1, whatever its own thread is doing; also when Qt notices it first.
#pragma once

#include <string>
#include <thread>

struct xcb_connection_t;

class DisplayWatch {
public:
    // Begins the watch on Qt's connection to the display displayName; the line names
    // programName.
    DisplayWatch(xcb_connection_t* connection, const std::string& programName,
                 const std::string& displayName);
    // Stops the watch; before Qt closes its connection, which would look like a display that
    // went away.
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

private:
    void Run(int xFd) const;

    int stop_;
    std::thread thread_;
};
