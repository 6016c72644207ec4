// The window under real X input: held buttons, drags and the wheel, as a person's mouse and
// keyboard give them. These tests move the one pointer of the display and hold a lock on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWindow>

#include <string>

#include "app/tests/fixtures/window/gui_test_support.h"
#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "testsupport/x_input.h"

namespace {

// Gives each test a window of its own, shown and active, with the pointer parked. Input goes out
// through x to the X server and comes back as window events, so a test has to wait before it
// checks: WaitFor suits a change it expects, Settle a check that something stayed as it was.
// Effects are read from the global SceneState, which some tests reset between their cases.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = MakeForm1();
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
        // Keys go to the active window, and QApplication::focusWidget() is null while the
        // application has no focus, so the key and focus tests rest on the wait that follows.
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == form.get(); }));
        // Park the pointer over the status strip, away from every handler.
        Move(form->Panel3, {300, form->Panel3->height() / 2});
        Settle();
    }
    void TearDown() override {
        // The pointer belongs to the display, not to the test: a button left down by a test that
        // stopped at a failed ASSERT would still be down in the next one.
        for (XInput::Button b : {XInput::Left, XInput::Middle, XInput::Right}) x.Release(b);
        Settle();
        // Goes after Settle, which needs the window's id to send its mark. Form1 is a plain
        // pointer to the same form, so it is cleared as well.
        form.reset();
        Form1 = nullptr;
    }

    // Moves the pointer to a point given in a widget's coordinates.
    void Move(QWidget* widget, QPoint p) { x.MoveTo(widget->mapToGlobal(p)); }
    static QPoint Centre(const QWidget* widget) {
        return QPoint(widget->width() / 2, widget->height() / 2);
    }
    void MoveToCentre(QWidget* widget) { Move(widget, Centre(widget)); }
    // Moves the pointer over a point of the view and presses mouse buttons there.
    void PressOverTheView(QPoint at, const std::vector<XInput::Button>& buttons) {
        // The move is settled before the first press, so that the window takes it as a plain move
        // and remembers this point as the last mouse position. A drag that follows is then
        // measured from here and not from where the pointer was parked.
        Move(form->Panel1, at);
        Settle();
        for (XInput::Button b : buttons) x.Press(b);
        Settle();
    }
    // Returns once the window has handled everything sent to it so far, so that what a test
    // checks next, present or absent, is the input's whole effect.
    void Settle() {
        // ASSERT_TRUE leaves by a plain return, so this helper has to return void.
        ASSERT_TRUE(Handled(x, form.get())) << "the window never caught up with its input";
    }

    // Waits for the next step tick to have run.
    bool NextTick() {
        // The step tick writes the camera position into Label4. Emptying the label first means
        // that text found there comes from a tick after this call, not from an earlier one.
        form->Label4->SetCaption("");
        return WaitFor([&] { return !form->Label4->text().isEmpty(); });
    }

    XInput x;
    std::unique_ptr<TForm1> form;
};

// ---- Held buttons -------------------------------------------------------------------------

TEST_F(InputTest, LeftPressOnUpHoldsUntilReleasedAnywhere) {
    MoveToCentre(form->Button3);
    x.Press(XInput::Left);
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraUpHeld; }));
    EXPECT_EQ(QApplication::focusWidget(), form->Button3) << "a left press takes the focus";
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraElevation > 0; }))
        << "the camera rises while held";

    Move(form->Panel1, {300, 200});  // off the button, over the view
    Settle();
    EXPECT_TRUE(SceneState.CameraUpHeld);
    x.Release(XInput::Left);
    ASSERT_TRUE(WaitFor([] { return !SceneState.CameraUpHeld; }));
    // The first tick gets past the release, the second gives a wrongly surviving hold the chance
    // to move the camera between the two readings.
    ASSERT_TRUE(NextTick());
    const float stopped = SceneState.CameraElevation;
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(SceneState.CameraElevation, stopped) << "a step tick after the release moved it";
}

TEST_F(InputTest, RightOrMiddlePressReleasedOverTheViewStillEndsTheHold) {
    for (XInput::Button b : {XInput::Right, XInput::Middle}) {
        SCOPED_TRACE(b);
        MoveToCentre(form->Button12);
        x.Press(b);
        ASSERT_TRUE(WaitFor([] { return SceneState.LightZoomInHeld; }));
        // Button1 is expected to have the focus from the start, so finding it there in both rounds
        // shows that neither press moved it to Button12.
        EXPECT_EQ(QApplication::focusWidget(), form->Button1)
            << "only a left press moves the focus";
        Move(form->Panel1, {100, 100});
        Settle();
        x.Release(b);
        EXPECT_TRUE(WaitFor([] { return !SceneState.LightZoomInHeld; }));
        Move(form->Panel3, {300, form->Panel3->height() / 2});
    }
}

TEST_F(InputTest, SecondMouseButtonOnAHeldButtonEndsTheHoldWithItsRelease) {
    MoveToCentre(form->Button6);
    x.Press(XInput::Left);
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraRightHeld; }));
    x.Press(XInput::Right);
    x.Release(XInput::Right);
    EXPECT_TRUE(WaitFor([] { return !SceneState.CameraRightHeld; }));
    // The left button stays down until the wait above is over, so it is the right button's release
    // that ended the hold.
    x.Release(XInput::Left);
}

TEST_F(InputTest, AHoldStartedWhileAButtonIsDownOutsideTheWindowEndsWithItsRelease) {
    // Beside the window, level with Button7.
    const int level = form->Button7->mapTo(form.get(), Centre(form->Button7)).y();
    x.MoveTo(form->mapToGlobal(QPoint(form->width() + 40, level)));
    x.Press(XInput::Left);  // down outside: nothing of the window grabs the mouse
    MoveToCentre(form->Button7);
    x.Press(XInput::Right);
    ASSERT_TRUE(WaitFor([] { return SceneState.LightRightHeld; }));
    x.Release(XInput::Right);
    x.Release(XInput::Left);
    // Checked after both releases, so the test does not say which of the two ends the hold.
    EXPECT_TRUE(WaitFor([] { return !SceneState.LightRightHeld; }));
}

TEST_F(InputTest, KeyboardActivationChangesNothing) {
    form->Button3->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == form->Button3; }));
    ASSERT_TRUE(NextTick());
    const TSceneState before = SceneState;
    for (XInput::Key key : {XInput::Space, XInput::Return}) {
        x.KeyDown(key);
        // A flag that should stay false cannot be waited for. Settle makes sure that the key press
        // has been handled before the check, while the key is still down.
        Settle();
        EXPECT_FALSE(SceneState.CameraUpHeld);
        x.KeyUp(key);
    }
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(SceneState.CameraElevation, before.CameraElevation);
    // The untouched camera: both angles zero and the radius 20, all of it on the third axis.
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 20.00");

    // The focus is still on Button3, so Tab leads to Button4. It also shows that keys sent by x do
    // reach the window.
    x.Tap(XInput::Tab);
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == form->Button4; }))
        << "Tab moves among the buttons";
}

// ---- Drag on the view ---------------------------------------------------------------------

TEST_F(InputTest, LeftDragOfOnePixelAndOfTwentyFive) {
    PressOverTheView({200, 200}, {XInput::Left});
    Move(form->Panel1, {201, 200});
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraAzimuth != 0; }));
    // One pixel is a tenth of a unit. The literal is the float nearest to 0.1, so the comparison
    // can be exact; 25 pixels below give 2.5 in the same way.
    EXPECT_EQ(SceneState.CameraAzimuth, 0.100000001490116f);
    x.Release(XInput::Left);
    Settle();

    ResetSceneState();
    PressOverTheView({100, 300}, {XInput::Left});
    Move(form->Panel1, {125, 300});
    ASSERT_TRUE(WaitFor([] { return SceneState.CameraAzimuth != 0; }));
    EXPECT_EQ(SceneState.CameraAzimuth, 2.5f);
    x.Release(XInput::Left);
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(
        form->Label4->text().toStdString(),
        PositionText(SceneState.EyePoint[0], SceneState.EyePoint[1], SceneState.EyePoint[2], '.'));
    // The comparison above ties the label to EyePoint, this one pins the numbers. They keep the
    // radius: 12 * 12 + 16 * 16 = 400, which is 20 squared.
    EXPECT_EQ(form->Label4->text(), "12.00, 0.00, -16.00");
}

TEST_F(InputTest, DragDownRaisesTheCameraAndLowersTheLight) {
    // Each case drags 10 pixels down, from y 100 to 110, which is 1 unit: added to the camera's
    // elevation with the left button, taken from the light's with the right. With both held one
    // move does both, and the middle button does neither.
    const struct {
        std::vector<XInput::Button> buttons;
        float camera, light;
    } cases[] = {
        {{XInput::Left}, 1, 0},
        {{XInput::Right}, 0, -1},
        {{XInput::Left, XInput::Right}, 1, -1},
        {{XInput::Middle}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.size() == 2 ? "both" : std::to_string(c.buttons[0]));
        ResetSceneState();
        PressOverTheView({300, 100}, c.buttons);
        Move(form->Panel1, {300, 110});
        Settle();
        EXPECT_EQ(SceneState.CameraElevation, c.camera);
        EXPECT_EQ(SceneState.LightElevation, c.light);
        // The last position follows the pointer in each case, also for the middle button, which
        // drags nothing.
        EXPECT_EQ(SceneState.LastMouseX, 300);
        EXPECT_EQ(SceneState.LastMouseY, 110);
        for (auto b : c.buttons) x.Release(b);
        Settle();
    }
}

TEST_F(InputTest, ModifierKeysNeitherDragNorChangeALeftDrag) {
    Move(form->Panel1, {300, 100});
    Settle();
    x.KeyDown(XInput::Shift);
    Move(form->Panel1, {320, 100});
    Settle();
    EXPECT_EQ(SceneState.CameraAzimuth, 0);
    // A move without a mouse button still updates the last position. The drag below therefore
    // starts at 320 and its 10 pixels give 1; counted from 300 it would give 3.
    EXPECT_EQ(SceneState.LastMouseX, 320);

    x.KeyDown(XInput::Control);
    x.Press(XInput::Left);
    Settle();
    Move(form->Panel1, {330, 100});
    Settle();
    x.Release(XInput::Left);
    x.KeyUp(XInput::Control);
    x.KeyUp(XInput::Shift);
    EXPECT_EQ(SceneState.CameraAzimuth, 1);
}

TEST_F(InputTest, ADragThatLeavesTheWindowKeepsCountingInFull) {
    for (XInput::Button b : {XInput::Left, XInput::Right}) {
        SCOPED_TRACE(b);
        ResetSceneState();
        PressOverTheView({600, 200}, {b});
        Move(form->Panel1, {900, 200});  // beyond the window's right edge
        // Settling after each move lets the window handle the three positions one by one, so the
        // way out and the way back are both counted.
        Settle();
        Move(form->Panel1, {900, 700});  // and below it
        Settle();
        Move(form->Panel1, {620, 200});  // back over the view
        Settle();
        x.Release(b);
        Settle();
        const float azimuth =
            b == XInput::Left ? SceneState.CameraAzimuth : SceneState.LightAzimuth;
        // From 600 to 900 is 300 pixels, or +30; the move down changes no azimuth; from 900 back
        // to 620 is 280 pixels, or -28. EXPECT_FLOAT_EQ allows for the rounding of these sums.
        EXPECT_FLOAT_EQ(azimuth, 2) << "30 + 0 - 28 tenths: nothing lost outside";
        EXPECT_EQ(SceneState.LastMouseX, 620);
    }
}

// ---- Wheel --------------------------------------------------------------------------------

TEST_F(InputTest, WheelWithAHeldButtonChangesItsRadiusOncePerNotch) {
    // Both radii start at 20. A notch away from the user adds 0.2 to the camera's with the left
    // button and 0.35 to the light's with the right; the other radius must stay exactly 20.
    const struct {
        XInput::Button held;
        float camera, light;
    } cases[] = {
        {XInput::Left, 20.2000008f, 20},
        {XInput::Right, 20, 20.3500004f},
    };
    for (const auto& c : cases) {
        ResetSceneState();
        PressOverTheView({300, 200}, {c.held});
        x.Notch(XInput::WheelAway);
        Settle();
        x.Release(c.held);
        EXPECT_EQ(SceneState.CameraRadius, c.camera);
        EXPECT_EQ(SceneState.LightRadius, c.light);
    }
}

TEST_F(InputTest, TenNotchesWithTheLeftButtonReadTwentyTwo) {
    PressOverTheView({300, 200}, {XInput::Left});
    // Sent without waiting in between, so notches that arrive close together must each count: 10 *
    // 0.2 on top of 20 is 22. The label's two decimals hide the rounding of the repeated sum.
    for (int i = 0; i < 10; ++i) x.Notch(XInput::WheelAway);
    Settle();
    x.Release(XInput::Left);
    ASSERT_TRUE(NextTick());
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 22.00");
}

TEST_F(InputTest, WheelWithoutAHeldButtonChangesNothing) {
    Move(form->Panel1, {300, 200});
    Settle();
    x.Notch(XInput::WheelAway);
    x.Notch(XInput::WheelToward);
    Settle();
    EXPECT_EQ(SceneState.CameraRadius, 20);
    EXPECT_EQ(SceneState.LightRadius, 20);
}

// Counts the wheel events with a sideways turn that reach one widget.
class SidewaysWheelCount : public QObject {
public:
    explicit SidewaysWheelCount(QObject* receiver) : receiver_(receiver) {
        // A filter on the application sees events before the objects they are meant for, so the
        // window needs no change to be watched.
        qApp->installEventFilter(this);
    }
    ~SidewaysWheelCount() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == receiver_ && event->type() == QEvent::Wheel &&
            static_cast<QWheelEvent*>(event)->angleDelta().x() != 0)
            ++count;
        // False lets the event go on to its receiver. Were it held back here, the radii would stay
        // the same whatever the window's handler does.
        return false;
    }

private:
    // Not owned, and used just to compare addresses.
    QObject* receiver_;
};

// A horizontal wheel (X buttons 6 and 7, a tilt wheel or a sideways swipe) turns no vertical
// notch: with both mouse buttons held over the view, its notches reach the window and change
// neither radius.
TEST_F(InputTest, AHorizontalWheelWithBothButtonsHeldChangesNoRadius) {
    // A local of the test body, so its filter is gone before TearDown destroys the form.
    SidewaysWheelCount arrived(form.get());
    PressOverTheView({300, 200}, {XInput::Left, XInput::Right});
    // Three notches one way, then three the other: each way on its own, so that steps in
    // opposite directions cannot cancel out.
    for (int button : {6, 7}) {
        SCOPED_TRACE("X button " + std::to_string(button));
        const int before = arrived.count;
        for (int i = 0; i < 3; ++i) {
            x.SetButton(button, true);
            x.SetButton(button, false);
        }
        // Unchanged radii mean something only if the notches arrived, so their arrival is checked
        // first. Comparing with the count from before the loop keeps the two directions apart.
        ASSERT_TRUE(WaitFor([&] { return arrived.count == before + 3; }))
            << "the sideways notches did not reach the window: " << arrived.count - before
            << " of 3";
        Settle();
        EXPECT_EQ(SceneState.CameraRadius, 20);
        EXPECT_EQ(SceneState.LightRadius, 20);
    }
    // and a vertical notch with the same buttons held still counts
    x.Notch(XInput::WheelAway);
    Settle();
    x.Release(XInput::Left);
    x.Release(XInput::Right);
    // Exactly one step each, 0.2 and 0.35: the six sideways notches left nothing behind, and the
    // buttons were still taken as held.
    EXPECT_EQ(SceneState.CameraRadius, 20.2000008f);
    EXPECT_EQ(SceneState.LightRadius, 20.3500004f);
}

TEST_F(InputTest, WheelTowardTheUserStopsAtTheFloors) {
    // Five notches are sent but only two may count: 5.3 goes to 5.1 and then to 4.9, where the
    // remaining three change nothing.
    SceneState.CameraRadius = 5.3f;
    PressOverTheView({300, 200}, {XInput::Left});
    for (int i = 0; i < 5; ++i) x.Notch(XInput::WheelToward);
    Settle();
    x.Release(XInput::Left);
    // The comparison is exact, so the expected value is worked out step by step, with each
    // subtraction in long double and its result rounded to float. Taking 0.4 off at once could
    // differ in the last bit.
    EXPECT_EQ(SceneState.CameraRadius, static_cast<float>(static_cast<float>(5.3f - 0.2L) - 0.2L));
}

TEST_F(InputTest, OneNotchRunsTheWheelHandlerOnceWherever) {
    int runs = 0;
    // An additional receiver of the form's wheel signal, which counts how often the signal is sent
    // and checks that the event is not yet marked as handled when it gets there.
    QObject::connect(form.get(), &TForm::OnMouseWheel,
                     [&runs](QObject*, TShiftState, int, QPoint, bool& handled) {
                         ++runs;
                         EXPECT_FALSE(handled);
                     });
    const struct {
        FormWidget over;
        bool dragging;
    } places[] = {
        {(FormWidget)&TForm1::Panel1, false}, {(FormWidget)&TForm1::Button5, false},
        {(FormWidget)&TForm1::Panel2, false}, {(FormWidget)&TForm1::Label6, false},
        {(FormWidget)&TForm1::Panel1, true},
    };
    // Puts the focus on a button that is not among the places, so the count cannot depend on the
    // widget under the pointer having the focus.
    form->Button7->setFocus();
    for (const auto& place : places) {
        QWidget* w = form.get()->*place.over;
        SCOPED_TRACE(w->objectName().toStdString() + (place.dragging ? " while dragging" : ""));
        MoveToCentre(w);
        Settle();
        if (place.dragging) x.Press(XInput::Left);
        Settle();
        // Cleared after the move and the press have settled, so that the count covers the one
        // notch alone. Two would mean that the notch was handled both by a child and by the form,
        // none that it got lost on the way.
        runs = 0;
        x.Notch(XInput::WheelAway);
        Settle();
        EXPECT_EQ(runs, 1);
        // Released and settled before the next round, so that a drag does not carry over to
        // another place.
        if (place.dragging) x.Release(XInput::Left);
        Settle();
    }
}

}  // namespace
