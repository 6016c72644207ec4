// An input storm on the real program: random real X input over the whole window and a little
// beyond it (pointer moves, presses and releases of the three buttons in any order, wheel
// notches, Tab and Space), and resizes of the window from 1x1 to beyond the screen, sent while
// the program's own message loop runs with both timers ticking, the frames drawn by the real
// rendering code. Afterwards the program must still tick, show well-formed readouts of its
// points, hold nothing and move nothing, have no GL error pending and finite angles and radii,
// and end with status 0 when its window is closed as a window manager's close box does.
//
// The events come from a seed alone, never from what the program does, so one seed sends the
// same events on every run (their timing against the program's ticks varies).
//   STORM_SEED     the seed (a fixed one by default)
//   STORM_EVENTS   how many events (3000 by default)
//   STORM_SECONDS  the storm stops early after this long (120 by default)
//   STORM_LOG=1    prints every event as it is sent, for following a crash to its event
//   STORM_SCRIPT   sends these events instead, for replaying a short sequence: the texts the
//                  log prints, separated by ';' ("move 455,578; press 1; resize 1x1; pause 50")
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <EGL/egl.h>
#include <GL/gl.h>

#include <array>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/gui_test_support.h"
#include "app/tests/x_input.h"
#include "orbit/number_format.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long EnvNumber(const char* name, long fallback, long lowest, long highest) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (*end != '\0' || value < lowest || value > highest) {
        std::fprintf(stderr, "%s=%s is not a number from %ld to %ld; using %ld\n", name, text, lowest,
                     highest, fallback);
        return fallback;
    }
    return value;
}

struct Settings {
    std::uint32_t seed;
    int events;
    int capSeconds;
    bool log;
    std::string script;
};

Settings ReadSettings() {
    const char* script = std::getenv("STORM_SCRIPT");
    return {static_cast<std::uint32_t>(EnvNumber("STORM_SEED", 1729, 0, 0xffffffffL)),
            static_cast<int>(EnvNumber("STORM_EVENTS", 3000, 1, 1000000)),
            static_cast<int>(EnvNumber("STORM_SECONDS", 120, 1, 3600)),
            EnvNumber("STORM_LOG", 0, 0, 1) == 1 || (script && *script), script ? script : ""};
}

// ---- The events ---------------------------------------------------------------------------

enum Kind { Move, Press, Release, Wheel, KeyTap, Resize, Pause, KindCount };
constexpr const char* KindNames[KindCount] = {"move", "press", "release", "wheel", "key tap", "resize", "pause"};

struct Event {
    Kind kind;
    int a = 0;  // move: x in the window; press, release, wheel: the X button; key: XInput::Key;
                // resize: width; pause: milliseconds
    int b = 0;  // move: y in the window; resize: height

    std::string Text() const {
        char text[64];
        switch (kind) {
            case Move: std::snprintf(text, sizeof text, "move to %d,%d", a, b); break;
            case Press: std::snprintf(text, sizeof text, "press button %d", a); break;
            case Release: std::snprintf(text, sizeof text, "release button %d", a); break;
            case Wheel: std::snprintf(text, sizeof text, "wheel notch (button %d)", a); break;
            case KeyTap: std::snprintf(text, sizeof text, "tap %s", a == XInput::Tab ? "Tab" : "Space"); break;
            case Resize: std::snprintf(text, sizeof text, "resize to %dx%d", a, b); break;
            default: std::snprintf(text, sizeof text, "pause %d ms", a); break;
        }
        return text;
    }
};

// The window is at the screen's top-left and starts at its stored size; the moves reach 50
// pixels beyond the size the storm itself last gave it.
std::vector<Event> MakeStorm(std::uint32_t seed, int count, int width, int height) {
    std::mt19937 random(seed);
    auto number = [&random](int lowest, int highest) {
        return std::uniform_int_distribution<int>(lowest, highest)(random);
    };
    // Out of 100: moves, presses, releases, wheel notches, key taps, resizes, pauses.
    constexpr std::array<int, KindCount> Weights = {44, 12, 12, 12, 6, 5, 9};
    std::discrete_distribution<int> kindOf(Weights.begin(), Weights.end());

    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Event e{static_cast<Kind>(kindOf(random))};
        switch (e.kind) {
            case Move:
                e.a = number(-50, width + 50);
                e.b = number(-50, height + 50);
                break;
            case Press:
            case Release: e.a = number(1, 3); break;
            case Wheel: e.a = number(4, 5); break;
            case KeyTap: e.a = number(0, 1) ? XInput::Tab : XInput::Space; break;
            case Resize:
                switch (number(0, 9)) {
                    case 0:
                    case 1: e.a = e.b = 1; break;
                    case 2:
                    case 3: e.a = number(1, 40), e.b = number(1, 40); break;
                    case 4: e.a = number(1, 4), e.b = number(200, 1200); break;
                    case 5: e.a = number(200, 1600), e.b = number(1, 4); break;
                    case 6:
                    case 7: e.a = number(100, 900), e.b = number(100, 800); break;
                    default: e.a = number(900, 1600), e.b = number(700, 1200); break;
                }
                width = e.a;
                height = e.b;
                break;
            default: e.a = number(0, 9) < 8 ? number(5, 40) : number(41, 150); break;
        }
        events.push_back(e);
    }
    return events;
}

// Reads events in the form Event::Text() writes them, separated by ';'. False, with the text
// that could not be read, on anything else.
bool ReadScript(const std::string& script, std::vector<Event>& events, std::string& bad) {
    size_t begin = 0;
    while (begin <= script.size()) {
        size_t end = script.find(';', begin);
        if (end == std::string::npos) end = script.size();
        std::string item = script.substr(begin, end - begin);
        begin = end + 1;
        item.erase(0, item.find_first_not_of(" \t\n"));
        item.erase(item.find_last_not_of(" \t\n") + 1);
        if (item.empty()) continue;
        Event e{Pause};
        char word[16] = {};
        int consumed = 0;
        bool ok = false;
        if (std::sscanf(item.c_str(), "move to %d,%d%n", &e.a, &e.b, &consumed) == 2 ||
            std::sscanf(item.c_str(), "move %d,%d%n", &e.a, &e.b, &consumed) == 2)
            e.kind = Move, ok = true;
        else if (std::sscanf(item.c_str(), "press button %d%n", &e.a, &consumed) == 1 ||
                 std::sscanf(item.c_str(), "press %d%n", &e.a, &consumed) == 1)
            e.kind = Press, ok = e.a >= 1 && e.a <= 3;
        else if (std::sscanf(item.c_str(), "release button %d%n", &e.a, &consumed) == 1 ||
                 std::sscanf(item.c_str(), "release %d%n", &e.a, &consumed) == 1)
            e.kind = Release, ok = e.a >= 1 && e.a <= 3;
        else if (std::sscanf(item.c_str(), "wheel notch (button %d)%n", &e.a, &consumed) == 1 ||
                 std::sscanf(item.c_str(), "wheel %d%n", &e.a, &consumed) == 1)
            e.kind = Wheel, ok = e.a == 4 || e.a == 5;
        else if (std::sscanf(item.c_str(), "tap %15s%n", word, &consumed) == 1)
            e.kind = KeyTap, e.a = std::string(word) == "Tab" ? XInput::Tab : XInput::Space,
            ok = std::string(word) == "Tab" || std::string(word) == "Space";
        else if (std::sscanf(item.c_str(), "resize to %dx%d%n", &e.a, &e.b, &consumed) == 2 ||
                 std::sscanf(item.c_str(), "resize %dx%d%n", &e.a, &e.b, &consumed) == 2)
            e.kind = Resize, ok = e.a >= 1 && e.b >= 1;
        else if (std::sscanf(item.c_str(), "pause %d%n", &e.a, &consumed) == 1)
            e.kind = Pause, ok = e.a >= 0;
        if (!ok || item.find_first_not_of(" ms", static_cast<size_t>(consumed)) != std::string::npos) {
            bad = item;
            return false;
        }
        events.push_back(e);
    }
    return true;
}

// ---- What the storm sees of the program ----------------------------------------------------

// Counts the ticks a timer delivers.
class TickCounter : public QObject {
public:
    explicit TickCounter(QObject* timer) { timer->installEventFilter(this); }
    int ticks = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++ticks;
        return false;
    }
};

// A readout: three coordinate texts joined by ", ". A coordinate is fixed point with two
// decimals below 100 ("0.05", "-7.25", "19.00"), an exponent form of one or two significant
// digits from 100 on ("1E02", "-2.5E12"), or INF, -INF, NAN; the separator is the current one.
const std::regex& ReadoutPattern(char separator) {
    static char madeFor = 0;
    static std::regex pattern;
    if (madeFor != separator) {
        const std::string s = std::isalnum(static_cast<unsigned char>(separator))
                                  ? std::string(1, separator)
                                  : std::string("\\") + separator;
        const std::string coordinate = "(?:-?(?:[1-9][0-9]|[0-9])" + s + "[0-9]{2}|-?[1-9](?:" + s +
                                       "[1-9])?E[0-9]{2}|-?INF|NAN)";
        pattern = std::regex("^" + coordinate + ", " + coordinate + ", " + coordinate + "$");
        madeFor = separator;
    }
    return pattern;
}

struct Motion {
    float cameraElevation, cameraAzimuth, cameraRadius, lightElevation, lightAzimuth, lightRadius;
    static Motion Now() {
        return {SceneState.CameraElevation, SceneState.CameraAzimuth, SceneState.CameraRadius,
                SceneState.LightElevation,  SceneState.LightAzimuth,  SceneState.LightRadius};
    }
    bool operator==(const Motion&) const = default;
    std::string Text() const {
        char text[256];
        std::snprintf(text, sizeof text,
                      "camera elevation %.9g, azimuth %.9g, radius %.9g; light elevation %.9g, "
                      "azimuth %.9g, radius %.9g",
                      cameraElevation, cameraAzimuth, cameraRadius, lightElevation, lightAzimuth, lightRadius);
        return text;
    }
};

std::string HeldFlags() {
    const struct {
        const char* name;
        bool held;
    } flags[] = {
        {"camera up", SceneState.CameraUpHeld},       {"camera down", SceneState.CameraDownHeld},
        {"camera left", SceneState.CameraLeftHeld},   {"camera right", SceneState.CameraRightHeld},
        {"camera +", SceneState.CameraZoomInHeld},    {"camera -", SceneState.CameraZoomOutHeld},
        {"light up", SceneState.LightUpHeld},         {"light down", SceneState.LightDownHeld},
        {"light left", SceneState.LightLeftHeld},     {"light right", SceneState.LightRightHeld},
        {"light +", SceneState.LightZoomInHeld},      {"light -", SceneState.LightZoomOutHeld},
    };
    std::string held;
    for (const auto& f : flags)
        if (f.held) held += (held.empty() ? "" : ", ") + std::string(f.name);
    return held;
}

// ---- A stalled loop ------------------------------------------------------------------------

// Ends the run with the last events when the storm makes no progress for a minute: a program
// whose loop no longer returns cannot report anything itself.
class StallGuard {
public:
    StallGuard() : thread_([this] { Watch(); }) {}
    ~StallGuard() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Progress(const std::string& what) {
        std::lock_guard lock(mutex_);
        last_ = Clock::now();
        trail_.push_back(what);
        if (trail_.size() > 40) trail_.pop_front();
    }
    std::string Trail() {
        std::lock_guard lock(mutex_);
        std::string text;
        for (const std::string& line : trail_) text += "    " + line + "\n";
        return text;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
            if (Clock::now() - last_ < std::chrono::seconds(60)) continue;
            std::fprintf(stderr, "[  storm   ] no progress for 60 s; the program's loop is stuck after:\n");
            for (const std::string& line : trail_) std::fprintf(stderr, "    %s\n", line.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    Clock::time_point last_ = Clock::now();
    std::deque<std::string> trail_;
    std::thread thread_;
};

// ---- The run -------------------------------------------------------------------------------

class Storm {
public:
    Storm(TForm1* form, Settings settings)
        : form_(form), settings_(settings), frames_(form->Timer1), steps_(form->Timer2) {
        next_.setSingleShot(true);
        next_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&next_, &QTimer::timeout, [this] { Step(); });
    }

    // Starts with the loop that Run() is about to enter.
    void Begin() { QTimer::singleShot(0, [this] { Start(); }); }

    bool Checked() const { return checked_; }
    void Report() const;

private:
    void Start();
    void Step();
    void Send(const Event& e);
    void Finish();
    void Check();
    void CheckReadout(TLabel* label, const float* point, const char* name);
    void CloseWindow();
    // Ends the loop early after a failure that leaves nothing to storm or to check.
    void GiveUp(const char* why) {
        ADD_FAILURE() << why << "\n  last events:\n" << guard_.Trail();
        for (int b = 1; b <= 3; ++b) x_.SetButton(b, false);
        QCoreApplication::exit(2);
    }

    TForm1* form_;
    Settings settings_;
    XInput x_;
    StallGuard guard_;
    TickCounter frames_, steps_;
    QTimer next_;

    std::vector<Event> events_;
    size_t sent_ = 0;
    XInput::Geometry start_;
    int width_ = 0, height_ = 0;  // the size the storm last gave the window

    // Counts for the report.
    std::array<int, KindCount> counts_{};
    int pressesOfPressed_ = 0, releasesOfReleased_ = 0, notchesWhileHeld_ = 0, tabs_ = 0, pauseMs_ = 0;
    int smallestArea_ = -1, largestArea_ = -1;
    QSize smallest_, largest_;
    std::array<bool, 4> down_{};  // buttons 1 to 3 as the storm sent them
    int framesDuringStorm_ = 0, stepsDuringStorm_ = 0;
    Clock::time_point began_, stormEnded_, checkEnded_;
    bool stoppedByCap_ = false;
    bool checked_ = false;
};

void Storm::Start() {
    guard_.Progress("waiting for the window");
    if (!WaitFor([&] { return form_->windowHandle() && form_->windowHandle()->isExposed(); }, 10000))
        return GiveUp("the window was never exposed");
    form_->activateWindow();
    if (!WaitFor([&] { return QApplication::activeWindow() == form_; }, 10000))
        return GiveUp("the window never became active");
    Pump(100);

    start_ = x_.WindowGeometry(form_->winId());
    width_ = start_.width;
    height_ = start_.height;
    std::printf("[  storm   ] window at %d,%d, %dx%d\n", start_.x, start_.y, width_, height_);
    if (settings_.script.empty()) {
        events_ = MakeStorm(settings_.seed, settings_.events, width_, height_);
    } else {
        std::string bad;
        if (!ReadScript(settings_.script, events_, bad))
            return GiveUp(("STORM_SCRIPT: cannot read \"" + bad + "\"").c_str());
        std::printf("[  storm   ] STORM_SCRIPT: %zu events instead of the seed's\n", events_.size());
    }

    framesDuringStorm_ = frames_.ticks;
    stepsDuringStorm_ = steps_.ticks;
    began_ = Clock::now();
    next_.start(0);
}

void Storm::Step() {
    if (sent_ == events_.size()) return Finish();
    if (SecondsSince(began_) > settings_.capSeconds) {
        stoppedByCap_ = true;
        return Finish();
    }
    const Event& e = events_[sent_++];
    const std::string text = "#" + std::to_string(sent_) + " " + e.Text();
    guard_.Progress(text);
    if (settings_.log) {
        std::printf("[  storm   ] %s\n", text.c_str());
        std::fflush(stdout);
    }
    Send(e);
    // One event per pass of the loop, so that the program's ticks fall among them.
    next_.start(e.kind == Pause ? e.a : 1);
}

void Storm::Send(const Event& e) {
    ++counts_[e.kind];
    switch (e.kind) {
        case Move: x_.MoveTo(QPoint(start_.x + e.a, start_.y + e.b)); break;
        case Press:
            if (down_[e.a]) ++pressesOfPressed_;
            down_[e.a] = true;
            x_.SetButton(e.a, true);
            break;
        case Release:
            if (!down_[e.a]) ++releasesOfReleased_;
            down_[e.a] = false;
            x_.SetButton(e.a, false);
            break;
        case Wheel:
            if (down_[1] || down_[2] || down_[3]) ++notchesWhileHeld_;
            x_.SetButton(e.a, true);
            x_.SetButton(e.a, false);
            break;
        case KeyTap:
            if (e.a == XInput::Tab) ++tabs_;
            x_.Tap(static_cast<XInput::Key>(e.a));
            break;
        case Resize: {
            x_.Resize(form_->winId(), e.a, e.b);
            width_ = e.a;
            height_ = e.b;
            const int area = e.a * e.b;
            if (smallestArea_ < 0 || area < smallestArea_) smallestArea_ = area, smallest_ = {e.a, e.b};
            if (area > largestArea_) largestArea_ = area, largest_ = {e.a, e.b};
            break;
        }
        default: pauseMs_ += e.a; break;
    }
}

void Storm::Finish() {
    for (int b = 1; b <= 3; ++b) x_.SetButton(b, false);
    down_ = {};
    stormEnded_ = Clock::now();
    framesDuringStorm_ = frames_.ticks - framesDuringStorm_;
    stepsDuringStorm_ = steps_.ticks - stepsDuringStorm_;
    guard_.Progress("released every button; checking");
    // A few step ticks with nothing held before anything is looked at.
    QTimer::singleShot(200, [this] { Check(); });
}

void Storm::CheckReadout(TLabel* label, const float* point, const char* name) {
    const std::string text = label->text().toStdString();
    const char separator = DecimalSeparator();
    EXPECT_TRUE(std::regex_match(text, ReadoutPattern(separator)))
        << name << " reads \"" << text << "\" with the separator '" << separator << "'";
    EXPECT_EQ(text, PositionText(point[0], point[1], point[2], separator))
        << name << " does not read the point of the last step tick";
}

void Storm::Check() {
    // The loop still delivers both timers' ticks: the step tick writes the readouts again.
    const int frames = frames_.ticks;
    form_->Label4->SetCaption("");
    form_->Label8->SetCaption("");
    EXPECT_TRUE(WaitFor([&] { return !form_->Label4->text().isEmpty() && !form_->Label8->text().isEmpty(); }, 20000))
        << "no step tick rewrote the readouts after the storm";
    EXPECT_TRUE(WaitFor([&] { return frames_.ticks > frames + 3; }, 20000)) << "the frame timer stopped ticking";

    // Nothing is held once every mouse button is up, and nothing moves over a few step ticks.
    EXPECT_EQ(HeldFlags(), "") << "still held after every mouse button was released";
    const Motion before = Motion::Now();
    const int steps = steps_.ticks;
    EXPECT_TRUE(WaitFor([&] { return steps_.ticks >= steps + 3; }, 20000)) << "the step timer stopped ticking";
    const Motion after = Motion::Now();
    EXPECT_EQ(after.Text(), before.Text()) << "the scene kept moving with nothing held";

    CheckReadout(form_->Label4, SceneState.EyePoint, "Label4 (camera)");
    CheckReadout(form_->Label8, SceneState.LightPoint, "Label8 (light)");

    for (const auto& [name, value] : {std::pair{"CameraElevation", after.cameraElevation},
                                      {"CameraAzimuth", after.cameraAzimuth},
                                      {"CameraRadius", after.cameraRadius},
                                      {"LightElevation", after.lightElevation},
                                      {"LightAzimuth", after.lightAzimuth},
                                      {"LightRadius", after.lightRadius}})
        EXPECT_TRUE(std::isfinite(value)) << name << " is " << value;

    // The view's context is still the current one on this thread, with no error pending from
    // any frame or resize of the storm, and its viewport is the view's last size.
    EXPECT_NE(SceneState.RenderContext, nullptr);
    EXPECT_EQ(eglGetCurrentContext(), static_cast<EGLContext>(SceneState.RenderContext));
    std::vector<GLenum> errors;
    for (GLenum error; errors.size() < 8 && (error = glGetError()) != GL_NO_ERROR;) errors.push_back(error);
    std::string errorText;
    for (GLenum error : errors) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%04x", error);
        errorText += hex;
    }
    EXPECT_TRUE(errors.empty()) << "GL errors pending:" << errorText;

    EXPECT_EQ(form_->size(), QSize(width_, height_)) << "the form did not follow the window's last size";
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
              (std::vector<GLint>{0, 0, form_->Panel1->PixelWidth(), form_->Panel1->PixelHeight()}))
        << "the viewport is not the view's size";

    checkEnded_ = Clock::now();
    checked_ = true;
    if (::testing::Test::HasFailure())
        std::printf("[  storm   ] last events before the checks:\n%s", guard_.Trail().c_str());
    CloseWindow();
}

void Storm::CloseWindow() {
    guard_.Progress("closing the window");
    x_.RequestClose(form_->winId());
    // A window that does not close leaves the loop running: that ends it, as a failure.
    QTimer::singleShot(30000, [] {
        ADD_FAILURE() << "the window did not close on WM_DELETE_WINDOW";
        QCoreApplication::exit(3);
    });
}

void Storm::Report() const {
    if (!checked_) {
        std::printf("[  storm   ] seed %u: the run ended after %zu events, before the checks\n", settings_.seed,
                    sent_);
        return;
    }
    const double stormSeconds = std::chrono::duration<double>(stormEnded_ - began_).count();
    if (settings_.script.empty())
        std::printf("[  storm   ] seed %u (STORM_SEED), %d events (STORM_EVENTS), cap %d s (STORM_SECONDS)\n",
                    settings_.seed, settings_.events, settings_.capSeconds);
    else
        std::printf("[  storm   ] STORM_SCRIPT of %zu events, cap %d s (STORM_SECONDS)\n", events_.size(),
                    settings_.capSeconds);
    std::printf("[  storm   ] sent %zu events in %.1f s%s; checks took %.1f s\n", sent_, stormSeconds,
                stoppedByCap_ ? ", stopped by the cap" : "",
                std::chrono::duration<double>(checkEnded_ - stormEnded_).count());
    char sizes[64] = "";
    if (counts_[Resize] > 0)
        std::snprintf(sizes, sizeof sizes, " (smallest %dx%d, largest %dx%d)", smallest_.width(),
                      smallest_.height(), largest_.width(), largest_.height());
    std::printf("[  storm   ] %d moves, %d presses (%d of a pressed button), %d releases (%d of a released "
                "one), %d wheel notches (%d with a button held), %d key taps (%d Tab, %d Space), %d "
                "resizes%s, %d pauses (%d ms)\n",
                counts_[Move], counts_[Press], pressesOfPressed_, counts_[Release], releasesOfReleased_,
                counts_[Wheel], notchesWhileHeld_, counts_[KeyTap], tabs_, counts_[KeyTap] - tabs_,
                counts_[Resize], sizes, counts_[Pause], pauseMs_);
    std::printf("[  storm   ] during the storm: %d frame ticks, %d step ticks\n", framesDuringStorm_,
                stepsDuringStorm_);
    std::printf("[  storm   ] at the end: %s\n", Motion::Now().Text().c_str());
    std::printf("[  storm   ] readouts \"%s\" and \"%s\"; window %dx%d\n",
                form_->Label4->text().toStdString().c_str(), form_->Label8->text().toStdString().c_str(),
                width_, height_);
    std::fflush(stdout);
}

TEST(StormTest, RandomRealInputAndResizesLeaveTheProgramSoundAndItClosesWithStatusZero) {
    const Settings settings = ReadSettings();
    std::printf("[  storm   ] seed %u\n", settings.seed);
    std::fflush(stdout);
    const auto started = Clock::now();

    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    ASSERT_FALSE(Form1->Closed()) << "the view could not be set up";
    Storm storm(Form1, settings);
    storm.Begin();
    const int status = Application->Run();

    EXPECT_TRUE(storm.Checked()) << "the program's loop ended before the storm was over";
    EXPECT_EQ(status, 0) << "exit status of the program's loop";
    EXPECT_TRUE(Form1->Closed());
    storm.Report();
    std::printf("[  storm   ] whole run %.1f s\n", SecondsSince(started));
}

}  // namespace
