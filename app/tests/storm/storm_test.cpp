// An input storm on the real program: rounds of the same random real X input over the whole window
// and 60 pixels beyond it (pointer moves, presses and releases of the three buttons in any
// order, wheel buttons 4 to 7, Shift and Ctrl held and let go, Tab, Space and Return) with
// about 1.5% resizes of the window from 1x1 to 1500x1200. The events go out from a thread of
// the test on a connection of its own, a few thousand a second with a round trip every 100,
// while the program's own loop runs with both timers ticking and the real rendering code
// drawing the frames, so that the program has to keep up with input that does not wait for
// it. After every round the program must still tick, show well-formed readouts of its points,
// hold nothing and move nothing, have no GL error pending and finite angles and radii; its
// memory after the later rounds must not have grown past what it was after the first; the X
// connection must never have broken nor Qt complained about it; and at the end it closes with
// status 0 when its window is closed as a window manager's close box does.
//
// The events come from a seed alone, never from what the program does, so one seed sends the
// same events on every run (their timing against the program's ticks varies).
//   STORM_SEED     the seed (a fixed one by default)
//   STORM_ROUNDS   how many rounds (3 by default)
//   STORM_EVENTS   how many events a round (50000 by default)
//   STORM_RATE     events a second (5000 by default; 0: as fast as the server takes them)
//   STORM_GROWTH   how many KiB the heap in use may grow after the first round (5120 by
//                  default: the heap still settles by a few MiB over the first rounds of resizes)
//   STORM_SECONDS  a round stops early after this long (120 by default)
//   STORM_LOG=1    prints every round trip's last events as they are sent
//   STORM_SCRIPT   sends these events as one round instead, for replaying a short sequence:
//                  the texts the log prints, separated by ';' ("move 455,578; press 1;
//                  resize 1x1; pause 50")
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes allocated and not freed (its allocator interface, which
// GCC's runtime has without shipping the header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/platform/heap.h"
#include "app/tests/fixtures/window/gui_test_support.h"
#include "app/tests/storm/storm_events.h"
#include "app/tests/storm/storm_sender.h"
#include "orbit/number_format.h"
#include "testsupport/x_input.h"

namespace {

using namespace storm;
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
        std::fprintf(stderr, "%s=%s is not a number from %ld to %ld; using %ld\n", name, text,
                     lowest, highest, fallback);
        return fallback;
    }
    return value;
}

struct Settings {
    std::uint32_t seed;
    int rounds;
    int events;
    int rate;
    long growthKiB;
    int capSeconds;
    bool log;
    std::string script;
};

Settings ReadSettings() {
    const char* script = std::getenv("STORM_SCRIPT");
    const bool scripted = script && *script;
    return {static_cast<std::uint32_t>(EnvNumber("STORM_SEED", 1729, 0, 0xffffffffL)),
            scripted ? 1 : static_cast<int>(EnvNumber("STORM_ROUNDS", 3, 1, 100)),
            static_cast<int>(EnvNumber("STORM_EVENTS", 50000, 1, 10000000)),
            static_cast<int>(EnvNumber("STORM_RATE", 5000, 0, 1000000)),
            EnvNumber("STORM_GROWTH", 5120, 0, 1 << 30),
            static_cast<int>(EnvNumber("STORM_SECONDS", 120, 1, 3600)),
            EnvNumber("STORM_LOG", 0, 0, 1) == 1 || scripted,
            scripted ? script : ""};
}

// The heap that this process has allocated and not freed, in KiB. Unlike the resident size it
// does not keep the high-water mark of the input that was waiting in the toolkit's queues
// while the loop lagged behind the storm, which is as long as the machine is busy.
long HeapInUseKiB() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
#endif
}

// The resident memory of this process, in KiB.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Every message of Qt's X11 platform, and the line with which it gives up on a broken
// connection, are faults here: the storm fails on them.
std::mutex qtMessagesMutex;
std::vector<std::string> qtMessages;
QtMessageHandler qtDefaultHandler = nullptr;

void KeepQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string category = context.category ? context.category : "";
    const std::string text = message.toStdString();
    if (category.rfind("qt.qpa", 0) == 0 || text.find("X11 connection") != std::string::npos) {
        std::lock_guard lock(qtMessagesMutex);
        qtMessages.push_back(category + ": " + text);
    }
    if (qtDefaultHandler) qtDefaultHandler(type, context, message);
}

std::vector<std::string> QtMessages() {
    std::lock_guard lock(qtMessagesMutex);
    return qtMessages;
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
                      cameraElevation, cameraAzimuth, cameraRadius, lightElevation, lightAzimuth,
                      lightRadius);
        return text;
    }
};

std::string HeldFlags() {
    const struct {
        const char* name;
        bool held;
    } flags[] = {
        {"camera up", SceneState.CameraUpHeld},     {"camera down", SceneState.CameraDownHeld},
        {"camera left", SceneState.CameraLeftHeld}, {"camera right", SceneState.CameraRightHeld},
        {"camera +", SceneState.CameraZoomInHeld},  {"camera -", SceneState.CameraZoomOutHeld},
        {"light up", SceneState.LightUpHeld},       {"light down", SceneState.LightDownHeld},
        {"light left", SceneState.LightLeftHeld},   {"light right", SceneState.LightRightHeld},
        {"light +", SceneState.LightZoomInHeld},    {"light -", SceneState.LightZoomOutHeld},
    };
    std::string held;
    for (const auto& f : flags)
        if (f.held) held += (held.empty() ? "" : ", ") + std::string(f.name);
    return held;
}

// ---- A stalled loop ------------------------------------------------------------------------

// Ends the run with the last events when the program's loop makes no progress for a minute:
// a program whose loop no longer returns cannot report anything itself. The sender's events
// go into the trail without counting as progress.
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
    void Alive() {
        std::lock_guard lock(mutex_);
        last_ = Clock::now();
    }
    void Note(const std::string& what) {
        std::lock_guard lock(mutex_);
        trail_.push_back(what);
        if (trail_.size() > 12) trail_.pop_front();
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
            std::fprintf(stderr,
                         "[  storm   ] the program's loop made no progress for 60 s; last:\n");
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

struct Round {
    size_t events = 0;  // sent
    int resizes = 0;
    double seconds = 0;     // from its first event to its mark going out
    double lagSeconds = 0;  // from the mark going out to the program's loop taking it
    long residentKiB = 0;   // after the round, once the program has caught up
    long heapKiB = 0;       // in use then
    QSize lastSize;         // the size the round last gave the window
};

// Where the run is, for a program that ends in the middle of it (Qt ends the process with
// exit(1) when its X connection breaks).
std::atomic<int> roundUnderWay{0};
std::atomic<size_t> sentInRound{0};
std::atomic<bool> runOver{false};

void SayWhereTheRunEnded() {
    if (runOver) return;
    std::fprintf(stderr, "[  storm   ] the process ended in round %d after %zu of its events\n",
                 roundUnderWay.load(), sentInRound.load());
    for (const std::string& m : QtMessages())
        std::fprintf(stderr, "[  storm   ] Qt said: %s\n", m.c_str());
}

class Storm : public QAbstractNativeEventFilter {
public:
    Storm(TForm1* form, Settings settings)
        : form_(form), settings_(std::move(settings)), frames_(form->Timer1), steps_(form->Timer2) {
        qApp->installNativeEventFilter(this);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] { guard_.Alive(); });
        heartbeat_.start(1000);
    }
    ~Storm() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        go_.notify_all();
        if (sender_.joinable()) sender_.join();
        qApp->removeNativeEventFilter(this);
    }

    // Starts with the loop that Run() is about to enter.
    void Begin() {
        QTimer::singleShot(0, [this] { Start(); });
    }

    bool Finished() const { return finished_; }
    void Report() const;

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        long round = 0;
        if (!IsMark(type, message, Sender::Tag, round)) return false;
        QTimer::singleShot(0, [this, round] { Marked(static_cast<int>(round)); });
        return true;
    }

private:
    void Start();
    void SendRounds();
    void Marked(int number);
    void Check(Round& round);
    void CheckReadout(TLabel* label, const float* point, const char* name);
    void CloseWindow();
    // Ends the loop early after a failure that leaves nothing to storm or to check.
    void GiveUp(const std::string& why) {
        ADD_FAILURE() << why << "\n  last events:\n" << guard_.Trail();
        QCoreApplication::exit(2);
    }

    TForm1* form_;
    Settings settings_;
    XInput x_;
    StallGuard guard_;
    TickCounter frames_, steps_;
    QTimer heartbeat_;

    std::vector<std::vector<Event>> rounds_;
    std::vector<Round> done_;
    XInput::Geometry start_;
    unsigned long window_ = 0;

    // The sender thread and the loop take turns: the loop lets a round go, the sender sends
    // it and its mark, the loop takes the mark, checks and lets the next one go.
    std::thread sender_;
    std::mutex mutex_;
    std::condition_variable go_;
    int roundsLetGo_ = 0;
    bool stop_ = false;
    std::vector<Round> sent_;  // filled by the sender, under mutex_
    Clock::time_point markSent_;

    std::array<int, KindCount> counts_{};
    int framesDuringStorm_ = 0, stepsDuringStorm_ = 0;
    Clock::time_point began_;
    bool finished_ = false;
};

void Storm::Start() {
    guard_.Note("waiting for the window");
    if (!WaitFor([&] { return form_->windowHandle() && form_->windowHandle()->isExposed(); },
                 10000))
        return GiveUp("the window was never exposed");
    form_->activateWindow();
    if (!WaitFor([&] { return QApplication::activeWindow() == form_; }, 10000))
        return GiveUp("the window never became active");
    Pump(100);

    window_ = form_->winId();
    start_ = x_.WindowGeometry(window_);
    std::printf("[  storm   ] window at %d,%d, %dx%d\n", start_.x, start_.y, start_.width,
                start_.height);
    std::vector<Event> all;
    if (settings_.script.empty()) {
        all = MakeStorm(settings_.seed, settings_.events, start_.width, start_.height);
    } else {
        std::string bad;
        if (!ReadScript(settings_.script, all, bad))
            return GiveUp("STORM_SCRIPT: cannot read \"" + bad + "\"");
        std::printf("[  storm   ] STORM_SCRIPT: %zu events instead of the seed's\n", all.size());
        settings_.events = static_cast<int>(all.size());
    }
    // Every round is the same storm: what the first one made the program take, the later
    // ones find there.
    rounds_.assign(static_cast<size_t>(settings_.rounds), all);
    for (const Event& e : all) ++counts_[e.kind];

    framesDuringStorm_ = frames_.ticks;
    stepsDuringStorm_ = steps_.ticks;
    began_ = Clock::now();
    sender_ = std::thread([this] { SendRounds(); });
    std::lock_guard lock(mutex_);
    roundsLetGo_ = 1;
    go_.notify_all();
}

// On the sender's thread.
void Storm::SendRounds() {
    Sender sender;
    for (size_t r = 0; r < rounds_.size(); ++r) {
        {
            std::unique_lock lock(mutex_);
            go_.wait(lock, [&] { return stop_ || roundsLetGo_ > static_cast<int>(r); });
            if (stop_) return;
        }
        roundUnderWay = static_cast<int>(r) + 1;
        sentInRound = 0;
        const std::vector<Event>& events = rounds_[r];
        Round round;
        round.lastSize = r == 0 ? QSize(start_.width, start_.height) : sent_.back().lastSize;
        const auto began = Clock::now();
        round.events =
            sender.Send(window_, start_.x, start_.y, events, settings_.rate, [&](size_t sent) {
                sentInRound = sent;
                for (size_t i = sent - std::min<size_t>(sent, 100); i < sent; ++i) {
                    if (events[i].kind == Resize)
                        ++round.resizes, round.lastSize = QSize(events[i].a, events[i].b);
                    if (settings_.log)
                        std::printf("[  storm   ] round %zu #%zu %s\n", r + 1, i + 1,
                                    events[i].Text().c_str());
                }
                guard_.Note("round " + std::to_string(r + 1) + ", " + std::to_string(sent) +
                            " events sent, the last " + events[sent - 1].Text());
                return SecondsSince(began) < settings_.capSeconds;
            });
        // The window gets its first size back, so that every round's memory is measured with
        // the same window.
        const std::vector<Event> back = {{Resize, start_.width, start_.height}};
        sender.Send(window_, start_.x, start_.y, back, 0, [](size_t) { return true; });
        round.lastSize = QSize(start_.width, start_.height);
        sender.ReleaseAll();
        round.seconds = SecondsSince(began);
        {
            std::lock_guard lock(mutex_);
            sent_.push_back(round);
            markSent_ = Clock::now();
        }
        sender.Mark(window_, static_cast<long>(r) + 1);
    }
}

void Storm::Marked(int number) {
    Round round;
    {
        std::lock_guard lock(mutex_);
        if (number != static_cast<int>(done_.size()) + 1 || static_cast<int>(sent_.size()) < number)
            return GiveUp("a mark out of turn: " + std::to_string(number));
        round = sent_[static_cast<size_t>(number) - 1];
        round.lagSeconds = SecondsSince(markSent_);
    }
    guard_.Alive();
    guard_.Note("round " + std::to_string(number) + " taken by the loop; checking");
    // A few step ticks with nothing held, the last size's frames drawn, before anything is
    // looked at (Check says so if the timers no longer tick).
    const int steps = steps_.ticks, frames = frames_.ticks;
    WaitFor([&] { return steps_.ticks >= steps + 3 && frames_.ticks >= frames + 3; });
    round.residentKiB = ResidentKiB();
    round.heapKiB = HeapInUseKiB();
    Check(round);
    done_.push_back(round);
    if (::testing::Test::HasFailure())
        std::printf("[  storm   ] last events before the checks:\n%s", guard_.Trail().c_str());
    if (done_.size() < rounds_.size()) {
        std::lock_guard lock(mutex_);
        ++roundsLetGo_;
        go_.notify_all();
        return;
    }
    framesDuringStorm_ = frames_.ticks - framesDuringStorm_;
    stepsDuringStorm_ = steps_.ticks - stepsDuringStorm_;
    finished_ = true;
    CloseWindow();
}

void Storm::CheckReadout(TLabel* label, const float* point, const char* name) {
    const std::string text = label->text().toStdString();
    const char separator = DecimalSeparator();
    EXPECT_TRUE(std::regex_match(text, ReadoutPattern(separator)))
        << name << " reads \"" << text << "\" with the separator '" << separator << "'";
    EXPECT_EQ(text, PositionText(point[0], point[1], point[2], separator))
        << name << " does not read the point of the last step tick";
}

void Storm::Check(Round& round) {
    SCOPED_TRACE("after round " + std::to_string(done_.size() + 1));
    // The loop still delivers both timers' ticks: the step tick writes the readouts again.
    const int frames = frames_.ticks;
    form_->Label4->SetCaption("");
    form_->Label8->SetCaption("");
    EXPECT_TRUE(WaitFor(
        [&] { return !form_->Label4->text().isEmpty() && !form_->Label8->text().isEmpty(); },
        20000))
        << "no step tick rewrote the readouts after the storm";
    EXPECT_TRUE(WaitFor([&] { return frames_.ticks > frames + 3; }, 20000))
        << "the frame timer stopped ticking";

    // Nothing is held once every mouse button is up, and nothing moves over a few step ticks.
    EXPECT_EQ(HeldFlags(), "") << "still held after every mouse button was released";
    const Motion before = Motion::Now();
    const int steps = steps_.ticks;
    EXPECT_TRUE(WaitFor([&] { return steps_.ticks >= steps + 3; }, 20000))
        << "the step timer stopped ticking";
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
    for (GLenum error; errors.size() < 8 && (error = glGetError()) != GL_NO_ERROR;)
        errors.push_back(error);
    std::string errorText;
    for (GLenum error : errors) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " 0x%04x", error);
        errorText += hex;
    }
    EXPECT_TRUE(errors.empty()) << "GL errors pending:" << errorText;

    EXPECT_EQ(form_->size(), round.lastSize) << "the form did not follow the window's last size";
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
              (std::vector<GLint>{0, 0, form_->Panel1->PixelWidth(), form_->Panel1->PixelHeight()}))
        << "the viewport is not the view's size";

    // What the program holds after the first round is what a storm needs; later rounds of
    // the same storm find it there and must not need more.
    if (!done_.empty()) {
        EXPECT_LE(round.heapKiB, done_.front().heapKiB + settings_.growthKiB)
            << "the heap in use grew by " << round.heapKiB - done_.front().heapKiB
            << " KiB since the first round (STORM_GROWTH allows " << settings_.growthKiB << ")";
    }

    const std::vector<std::string> messages = QtMessages();
    std::string said;
    for (const std::string& m : messages) said += "\n    " + m;
    EXPECT_TRUE(messages.empty()) << "Qt's X11 platform reported:" << said;
}

void Storm::CloseWindow() {
    guard_.Note("closing the window");
    x_.RequestClose(form_->winId());
    // A window that does not close leaves the loop running: that ends it, as a failure.
    QTimer::singleShot(30000, [] {
        ADD_FAILURE() << "the window did not close on WM_DELETE_WINDOW";
        QCoreApplication::exit(3);
    });
}

void Storm::Report() const {
    if (settings_.script.empty())
        std::printf(
            "[  storm   ] seed %u (STORM_SEED), %d rounds (STORM_ROUNDS) of %d events "
            "(STORM_EVENTS) at "
            "%d a second (STORM_RATE)\n",
            settings_.seed, settings_.rounds, settings_.events, settings_.rate);
    else
        std::printf("[  storm   ] STORM_SCRIPT of %d events\n", settings_.events);
    std::printf(
        "[  storm   ] each round: %d moves, %d presses, %d releases, %d wheel notches, %d modifier "
        "downs, %d "
        "modifier ups, %d key taps, %d resizes\n",
        counts_[Move], counts_[Press], counts_[Release], counts_[Wheel], counts_[KeyDown],
        counts_[KeyUp], counts_[KeyTap], counts_[Resize]);
    for (size_t r = 0; r < done_.size(); ++r) {
        const Round& round = done_[r];
        std::printf(
            "[  storm   ] round %zu: %zu events, %d resizes in %.1f s (%.0f a second); the loop "
            "took the "
            "mark %.2f s after it went out; heap in use %ld KiB (%+ld KiB), resident %ld KiB "
            "(%+ld KiB)\n",
            r + 1, round.events, round.resizes, round.seconds,
            round.events / std::max(round.seconds, 1e-3), round.lagSeconds, round.heapKiB,
            round.heapKiB - done_.front().heapKiB, round.residentKiB,
            round.residentKiB - done_.front().residentKiB);
    }
    if (done_.size() < rounds_.size())
        std::printf("[  storm   ] %zu of %zu rounds were checked\n", done_.size(), rounds_.size());
    std::printf("[  storm   ] during the storm: %d frame ticks, %d step ticks\n",
                framesDuringStorm_, stepsDuringStorm_);
    std::printf("[  storm   ] at the end: %s\n", Motion::Now().Text().c_str());
    std::printf("[  storm   ] readouts \"%s\" and \"%s\"\n",
                form_->Label4->text().toStdString().c_str(),
                form_->Label8->text().toStdString().c_str());
    std::fflush(stdout);
}

TEST(StormTest, RealInputWithResizesLeavesTheProgramSoundWithFlatMemoryAndItClosesWithStatusZero) {
    const Settings settings = ReadSettings();
    std::printf("[  storm   ] seed %u\n", settings.seed);
    std::fflush(stdout);
    const auto started = Clock::now();
    // The heap is set up as the program's own, so that its resident memory behaves the same.
    SetUpHeap();
    qtDefaultHandler = qInstallMessageHandler(KeepQtMessage);
    std::atexit(SayWhereTheRunEnded);

    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    ASSERT_FALSE(Form1->Closed()) << "the view could not be set up";
    int status = -1;
    {
        Storm storm(Form1, settings);
        storm.Begin();
        status = Application->Run();
        EXPECT_TRUE(storm.Finished()) << "the program's loop ended before the storm was over";
        storm.Report();
    }
    runOver = true;
    EXPECT_EQ(status, 0) << "exit status of the program's loop";
    EXPECT_TRUE(Form1->Closed());
    std::printf("[  storm   ] whole run %.1f s\n", SecondsSince(started));
}

}  // namespace
