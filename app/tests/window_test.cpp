// The main window on a real X display, with the rendering code replaced by a recorder.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/fixtures/window/fake_render.h"
#include "app/tests/fixtures/window/gui_test_support.h"
#include "orbit/orbit.h"
#include "testsupport/stored_form.h"
#include "testsupport/x_input.h"

namespace {

// A stored object's place in its parent and its size.
QRect StoredRect(std::string_view name) {
    const FormObject& o = StoredObject(StoredMainForm(), name);
    return QRect(o.Integer("Left"), o.Integer("Top"), o.Integer("Width"), o.Integer("Height"));
}

// The recorder's line for a viewport of that size.
std::string Viewport(int width, int height) {
    // Tests compare whole lines, so this has to match the recorder's text exactly: 640 and 480
    // give "ApplyViewport 640x480".
    return "ApplyViewport " + std::to_string(width) + "x" + std::to_string(height);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the form is made, because making it already records the whole rendering
        // set-up.
        fakeRender.Reset();
        form = MakeForm1();
    }
    void TearDown() override {
        form.reset();
        // Form1 lives outside the fixture and does not follow the unique_ptr, so it is cleared by
        // hand once the form is destroyed.
        Form1 = nullptr;
    }
    // A failed assertion in here ends only this helper: the test is marked as failed, but its body
    // goes on.
    void ShowAndWait() { ASSERT_TRUE(ShowAndWaitUntilExposed(*form)); }
    // Stops both timers so that the test gives every tick itself.
    void StopTimers() {
        form->Timer1->SetEnabled(false);
        form->Timer2->SetEnabled(false);
    }
    // Returns once the window has handled everything that was asked of it so far, so that what
    // a test finds absent next is absent for good.
    void Settle() { ASSERT_TRUE(Handled(x, form.get())) << "the window never caught up"; }
    XInput x;
    std::unique_ptr<TForm1> form;
};

// A control of the stored description, with the path of objects from the form down to it.
struct StoredControl {
    std::string name;
    // The pointers lead into the stored description and own nothing, so the description has to
    // outlive the list.
    std::vector<const FormObject*> path;  // the form first, the control last
};

// Every control of the description (what has a stored place, so no timer), in stored order.
void CollectControls(std::vector<const FormObject*> path, std::vector<StoredControl>& controls) {
    for (const FormObject& child : path.back()->children) {
        // An object without a stored Left is left out together with all that is below it.
        if (!child.Property("Left")) continue;
        // Each child gets its own copy of the path, so that siblings do not end up in one
        // another's.
        std::vector<const FormObject*> childPath = path;
        childPath.push_back(&child);
        // Added before the descent, so a parent comes before its children.
        controls.push_back({child.name, childPath});
        CollectControls(childPath, controls);
    }
}

std::vector<StoredControl> StoredControls() {
    std::vector<StoredControl> controls;
    // The path starts with the form, which is not listed itself. Every listed path therefore has
    // at least two entries, and the last but one is the control's parent.
    CollectControls({&StoredMainForm()}, controls);
    return controls;
}

// A font property as the control has it: its own when it stores one, else its parent's, on up
// to the form's.
const FormValue* StoredFont(const StoredControl& c, std::string_view property) {
    // Walks from the control up to the form and stops at the first object that stores the
    // property. Each property is looked up by itself, so a control may have its own style and its
    // parent's family. Null means that not even the form stores it.
    for (auto o = c.path.rbegin(); o != c.path.rend(); ++o)
        if (const FormValue* value = (*o)->Property(property)) return value;
    return nullptr;
}

// One test for all: each case would cost a process and the toolkit's start of its own.
TEST_F(WindowTest, ComponentsHaveTheirStoredPlacesCaptionsAndFonts) {
    const std::vector<StoredControl> controls = StoredControls();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(controls.empty());
    // The stored captions as they are before the first step tick writes the readouts, however
    // long the window takes to show.
    form->Timer2->SetEnabled(false);
    ShowAndWait();
    for (const StoredControl& c : controls) {
        SCOPED_TRACE(c.name);
        const FormObject& stored = *c.path.back();
        auto* w = form->findChild<QWidget*>(QString::fromStdString(c.name));
        ASSERT_NE(w, nullptr);
        // The form also offers its controls as properties by name; this ties the property to the
        // same widget that the search by object name found.
        EXPECT_EQ(form->property(c.name.c_str()).value<QObject*>(), w)
            << "the field of that name is the control";
        EXPECT_EQ(w->parentWidget()->objectName().toStdString(), c.path[c.path.size() - 2]->name);
        EXPECT_EQ(w->x(), stored.Integer("Left"));
        EXPECT_EQ(w->y(), stored.Integer("Top"));
        auto* label = qobject_cast<TLabel*>(w);
        // Labels are left out here because they take the size of their text, which is checked at
        // the end of the loop.
        if (!label) {
            EXPECT_EQ(w->size(), QSize(stored.Integer("Width"), stored.Integer("Height")));
        }
        QString caption;
        if (label) caption = label->text();
        if (auto* button = qobject_cast<TButton*>(w)) {
            caption = button->text();
            // Where tests and tools of other processes press it.
            const ClientPoint centre = StoredCentre(StoredMainForm(), c.name);
            // The point computed from the stored description alone has to be the live button's
            // centre in the form's coordinates. Halves round down: a button 75 wide is pressed at
            // 37.
            EXPECT_EQ(QPoint(centre.x, centre.y),
                      w->mapTo(form.get(), QPoint(w->width() / 2, w->height() / 2)));
        }
        const FormValue* storedCaption = stored.Property("Caption");
        // Widgets that are neither label nor button leave the caption empty, so a caption stored
        // for one of them fails here. A control that stores none is expected to show an empty
        // text.
        EXPECT_EQ(caption.toStdString(), storedCaption ? storedCaption->text : "");

        const FormValue* family = StoredFont(c, "Font.Name");
        const FormValue* height = StoredFont(c, "Font.Height");
        const FormValue* style = StoredFont(c, "Font.Style");
        ASSERT_TRUE(family && height && style) << "the form stores a whole font";
        EXPECT_EQ(w->font().families().value(0).toStdString(), family->text);
        // The stored height may be negative while a pixel size may not: -11 and 11 both expect 11
        // pixels.
        EXPECT_EQ(w->font().pixelSize(), std::abs(height->number));
        EXPECT_EQ(w->font().bold(),
                  std::count(style->set.begin(), style->set.end(), "fsBold") == 1);
        if (label && !label->text().isEmpty()) {
            EXPECT_EQ(label->size(), label->sizeHint()) << "sized to its text";
        }
    }
}

TEST_F(WindowTest, HasItsStoredCaptionSizeAndPlace) {
    const FormObject& stored = StoredMainForm();
    ShowAndWait();
    EXPECT_EQ(form->windowTitle().toStdString(), stored.String("Caption"));
    // The stored client size is without the window's frame, as is size(). The stored place is that
    // of the frame, hence frameGeometry() below.
    EXPECT_EQ(form->size(), QSize(stored.Integer("ClientWidth"), stored.Integer("ClientHeight")));
    EXPECT_EQ(form->frameGeometry().topLeft(),
              QPoint(stored.Integer("Left"), stored.Integer("Top")));
    // These are Qt's own defaults for a widget without limits, so the user can make the window any
    // size.
    EXPECT_EQ(form->minimumSize(), QSize(0, 0));
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(WindowTest, ReadoutsAreRedAndTransparentAndCyrillicCaptionsHaveAFont) {
    for (TLabel* label : {form->Label4, form->Label6, form->Label7, form->Label8}) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0))
            << label->objectName().toStdString();
        EXPECT_FALSE(label->autoFillBackground());
    }
    for (TLabel* label : {form->Label6, form->Label7}) {
        // Asks for the font Qt would use for Cyrillic, which may be a fallback and not the label's
        // own family.
        const QRawFont cyrillic = QRawFont::fromFont(label->font(), QFontDatabase::Cyrillic);
        ASSERT_TRUE(cyrillic.isValid()) << "no font for Cyrillic text";
        // Spaces and colons are passed over, as they are not Cyrillic letters.
        for (QChar c : label->text())
            EXPECT_TRUE(c == ' ' || c == ':' || cyrillic.supportsCharacter(c))
                << "character " << int(c.unicode());
    }
}

TEST_F(WindowTest, ButtonsAndReadoutsSayWhatTheyAreToAssistiveTechnology) {
    StopTimers();
    const struct {
        // Buttons and labels have different types; the casts bring their member pointers to one
        // type, so that one table can hold both.
        FormWidget field;
        const char* name;
    } rows[] = {
        {(FormWidget)&TForm1::Button1, "Camera closer"},
        {(FormWidget)&TForm1::Button2, "Camera farther"},
        {(FormWidget)&TForm1::Button3, "Camera up"},
        {(FormWidget)&TForm1::Button4, "Camera down"},
        {(FormWidget)&TForm1::Button5, "Camera left"},
        {(FormWidget)&TForm1::Button6, "Camera right"},
        {(FormWidget)&TForm1::Button7, "Light right"},
        {(FormWidget)&TForm1::Button8, "Light up"},
        {(FormWidget)&TForm1::Button9, "Light left"},
        {(FormWidget)&TForm1::Button10, "Light down"},
        {(FormWidget)&TForm1::Button11, "Light farther"},
        {(FormWidget)&TForm1::Button12, "Light closer"},
        {(FormWidget)&TForm1::Label4, "Camera position"},
        {(FormWidget)&TForm1::Label8, "Light position"},
    };
    for (const auto& row : rows) {
        // Read through the interface that Qt's accessibility bridge uses, so this checks what a
        // screen reader is given.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form.get()->*row.field);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), row.name);
    }
    EXPECT_EQ(form->Button3->text(), "Up") << "the caption stays";

    SceneState.LightUpHeld = true;
    // One tick with the flag held changes the light's second number from 0.00 to 2.00 and leaves
    // the camera's text as it was. Each description has to follow its own readout.
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Label4)
                  ->text(QAccessible::Description)
                  .toStdString(),
              "0.00, 0.00, 20.00");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Label8)
                  ->text(QAccessible::Description)
                  .toStdString(),
              "0.00, 2.00, 20.00");
}

TEST_F(WindowTest, TabOrderRunsThroughTheTwelveButtonsAndFocusStartsOnButton1) {
    ShowAndWait();
    EXPECT_EQ(form->focusWidget(), form->Button1);
    TButton* order[] = {form->Button1, form->Button2,  form->Button3,  form->Button4,
                        form->Button5, form->Button6,  form->Button7,  form->Button8,
                        form->Button9, form->Button10, form->Button11, form->Button12};
    for (int i = 0; i < 12; ++i) {
        // The focus chain also runs through widgets that cannot take the focus; these are skipped
        // to get what the Tab key reaches.
        QWidget* next = order[i]->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        // The remainder closes the ring: after Button12, i is 11 and 12 % 12 is 0, so Button1 has
        // to follow. Any other widget that took the focus would show up in between.
        EXPECT_EQ(next, order[(i + 1) % 12]) << "after Button" << i + 1;
    }
    for (QWidget* w : {(QWidget*)form->Panel1, (QWidget*)form->Panel2, (QWidget*)form->Panel3,
                       (QWidget*)form->Label4})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, ReadoutsAreEmptyUntilTheFirstStepTick) {
    // Stopped before the window is shown, as a tick during the wait would fill the readouts.
    StopTimers();
    ShowAndWait();
    EXPECT_EQ(form->Label4->text(), "");
    EXPECT_EQ(form->Label8->text(), "");
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 20.00");
    EXPECT_EQ(form->Label8->text(), "0.00, 0.00, 20.00");
    EXPECT_EQ(form->Label4->x(), StoredRect("Label4").x());
    EXPECT_EQ(form->Label8->x(), StoredRect("Label8").x());
}

TEST_F(WindowTest, ReadoutGrowsAndShrinksToTheRightOfItsLeftEdge) {
    StopTimers();
    ShowAndWait();
    form->Timer2Timer(form->Timer2);
    const int start = form->Label4->width();
    SceneState.CameraRadius = 1e30f;
    // Minus one radian gives sin = -0.84 and cos = 0.54. Times 1e30 these are the -8.4E29 and
    // 5.4E29 expected below, a text longer than the first one.
    SceneState.CameraElevation = -1.0f;
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(form->Label4->text(), "0.00, -8.4E29, 5.4E29");
    EXPECT_GT(form->Label4->width(), start);
    EXPECT_EQ(form->Label4->x(), StoredRect("Label4").x());
    SceneState.CameraRadius = 1;
    SceneState.CameraElevation = 0;
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 1.00");
    // "1.00" is one digit shorter than the "20.00" of the first tick, so the label has to become
    // narrower than it was at the start.
    EXPECT_LT(form->Label4->width(), start);
}

// Counts what a widget is asked to do again.
struct RepaintCounter : QObject {
    int paints = 0, layouts = 0, resizes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        if (e->type() == QEvent::LayoutRequest) ++layouts;
        if (e->type() == QEvent::Resize) ++resizes;
        // False lets the event go on to the widget, so that counting changes nothing in its
        // behaviour.
        return false;
    }
};

TEST_F(WindowTest, AnUnchangedReadoutIsNeitherRelaidNorRepainted) {
    StopTimers();
    ShowAndWait();
    form->Timer2Timer(form->Timer2);
    // The first tick does change the texts. Its repaints have to be over before the counter is
    // installed, or they would be counted.
    Settle();
    RepaintCounter counter;
    for (TLabel* label : {form->Label4, form->Label8}) label->installEventFilter(&counter);
    form->Panel3->installEventFilter(&counter);
    for (int i = 0; i < 5; ++i) {
        form->Timer2Timer(form->Timer2);
        // Settled after each tick, because Qt merges pending updates and delivers them later: a
        // repaint could otherwise come after the counts were read.
        Settle();
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(counter.layouts, 0);
    EXPECT_EQ(counter.resizes, 0);
}

TEST_F(WindowTest, AFlagHeldThroughNTicksGivesNSteps) {
    StopTimers();
    for (int n : {0, 1, 7}) {
        ResetSceneState();
        // The handlers are called directly, without mouse events, so that only the ticks given
        // here lie between press and release.
        form->Button6->OnMouseDown(form->Button6, mbLeft, {ssLeft}, 5, 5);
        for (int i = 0; i < n; ++i) form->Timer2Timer(form->Timer2);
        form->Button6->OnMouseUp(form->Button6, mbLeft, {}, 5, 5);
        // One more tick after the release, which must not move the camera any further.
        form->Timer2Timer(form->Timer2);
        float expected = 0;
        // Added up step by step with a rounding to float each time. The comparison is exact, and 7
        // * 0.1 rounded once could differ from it in the last bits.
        for (int i = 0; i < n; ++i) expected = static_cast<float>(expected + 0.1L);
        EXPECT_EQ(SceneState.CameraAzimuth, expected) << n << " ticks";
    }
}

TEST_F(WindowTest, EachButtonHoldsItsOwnFlagForAnyMouseButton) {
    StopTimers();
    const struct {
        FormButton button;
        HoldFlag flag;
    } rows[] = {
        {&TForm1::Button1, &TSceneState::CameraZoomInHeld},
        {&TForm1::Button2, &TSceneState::CameraZoomOutHeld},
        {&TForm1::Button3, &TSceneState::CameraUpHeld},
        {&TForm1::Button4, &TSceneState::CameraDownHeld},
        {&TForm1::Button5, &TSceneState::CameraLeftHeld},
        {&TForm1::Button6, &TSceneState::CameraRightHeld},
        {&TForm1::Button7, &TSceneState::LightRightHeld},
        {&TForm1::Button8, &TSceneState::LightUpHeld},
        {&TForm1::Button9, &TSceneState::LightLeftHeld},
        {&TForm1::Button10, &TSceneState::LightDownHeld},
        {&TForm1::Button11, &TSceneState::LightZoomOutHeld},
        {&TForm1::Button12, &TSceneState::LightZoomInHeld},
    };
    for (const auto& row : rows) {
        TButton* b = form.get()->*row.button;
        for (TMouseButton mb : {mbLeft, mbRight, mbMiddle}) {
            ResetSceneState();
            b->OnMouseDown(b, mb, {}, 1, 1);
            // Walks the flags as an array, which needs CameraUpHeld to be the first of twelve
            // bools that lie next to each other. Whoever moves or adds a flag in TSceneState has
            // to keep that or change this loop.
            const bool* flags = &SceneState.CameraUpHeld;
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(flags[i], &flags[i] == &(SceneState.*row.flag))
                    << b->objectName().toStdString();
            b->OnMouseUp(b, mb, {}, 1, 1);
            EXPECT_FALSE(SceneState.*row.flag) << b->objectName().toStdString();
        }
    }
}

TEST_F(WindowTest, ViewPanelResizeRunsOnceForEachNewSize) {
    const QRect view = StoredRect("Panel1"), controls = StoredRect("Panel2"),
                status = StoredRect("Panel3");
    const int width = StoredMainForm().Integer("ClientWidth");
    const int height = StoredMainForm().Integer("ClientHeight");
    ShowAndWait();
    // Cleared after the window is shown, so that only calls caused by the resize are counted.
    fakeRender.calls.clear();
    form->resize(width, height + 100);  // all of it goes to the view
    ASSERT_TRUE(WaitFor([&] { return form->Panel1->height() == view.height() + 100; }));
    // The wait ends as soon as the new height is there. Settling gives a second call for the same
    // size the time to turn up, so the single entry below means once.
    Settle();
    // The control strip sits below the view and moves down by the added 100; the status strip
    // above the view stays where it is.
    EXPECT_EQ(form->Panel2->geometry(), controls.translated(0, 100));
    EXPECT_EQ(form->Panel3->geometry(), status);
    EXPECT_EQ(form->Button3->pos(), StoredRect("Button3").topLeft());
    EXPECT_EQ(fakeRender.Calls("ApplyViewport"),
              std::vector<std::string>{Viewport(view.width(), view.height() + 100)});

    fakeRender.calls.clear();
    // The strips need 35 pixels more than the form now has, so the view gets a height of 0 and not
    // a negative one. The renderer is still told of the new size.
    form->resize(width, status.height() + controls.height() - 35);  // less than the two strips
    ASSERT_TRUE(WaitFor([&] { return form->Panel1->height() == 0; }));
    Settle();
    EXPECT_EQ(form->Panel1->geometry(), QRect(0, status.height(), width, 0));
    EXPECT_EQ(fakeRender.Calls("ApplyViewport"), std::vector<std::string>{Viewport(width, 0)});

    fakeRender.calls.clear();
    form->move(30, 40);  // moving changes no size
    Settle();
    EXPECT_TRUE(fakeRender.Calls("ApplyViewport").empty());
}

TEST_F(WindowTest, SetUpRunsInOrderAndShowingAddsNoResize) {
    const std::string viewport =
        Viewport(StoredRect("Panel1").width(), StoredRect("Panel1").height());
    // The viewport comes twice: the first time before there is a context, the second after the
    // context is made current. The whole record is compared, so any further call in between fails
    // the test.
    const std::vector<std::string> setUp = {
        viewport,  // the panel's native window comes into being for GetDC
        "GetDC",
        "ChoosePixelFormat",
        "SetPixelFormat",
        "CreateRenderContext",
        "MakeCurrent context",
        "SetClearColor",
        viewport,
        "EnableFrameCapabilities"};
    EXPECT_EQ(fakeRender.calls, setUp);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(SceneState.EyePoint[2], 20);
    ShowAndWait();
    Settle();
    // Both are from the set-up above; a third would mean that showing the window resized the view
    // again.
    EXPECT_EQ(fakeRender.Calls("ApplyViewport").size(), 2u);
    EXPECT_TRUE(WaitFor([] { return fakeRender.draws > 0; })) << "the frame timer draws";
}

TEST_F(WindowTest, ClosingGivesBackTheContextThenTheSurface) {
    ShowAndWait();
    fakeRender.calls.clear();
    form->Close();
    // The context is first made not current, then deleted, and the device context it was made for
    // is released last.
    EXPECT_EQ(fakeRender.calls,
              (std::vector<std::string>{"MakeCurrent none", "DeleteRenderContext", "ReleaseDC"}));
    EXPECT_EQ(fakeRender.liveDCs, 0);
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(form->isVisible());
}

TEST(WindowWithoutContext, ClosingOnlyReleasesTheSurface) {
    fakeRender.Reset();
    fakeRender.failContext = true;
    // Made here and not by the fixture, because failContext has to be set before the set-up runs,
    // and the fixture makes its form in SetUp.
    auto form = MakeForm1();
    fakeRender.calls.clear();
    form->Close();
    // Without a context there is nothing to unbind or delete, so neither of those calls may
    // appear.
    EXPECT_EQ(fakeRender.calls, std::vector<std::string>{"ReleaseDC"});
}

// A failed pixel format: one modal box, the window closes without being shown.
struct BoxSeen {
    // Values are copied out of the box, as the entry is read after the box is gone.
    std::string text, caption;
    int buttons = 0;
    bool parentless = false;
};

TEST(WindowSetUpFailure, EachFailureShowsOneBoxAndClosesTheWindowUnshown) {
    const struct {
        bool failChoose, failSet;
        const char* text;
    } cases[] = {{true, false, "ChoosePixelFormat failed"}, {false, true, "SetPixelFormat failed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fakeRender.Reset();
        fakeRender.failChoose = c.failChoose;
        fakeRender.failSet = c.failSet;
        std::vector<BoxSeen> seen;
        QTimer poll;
        // The box keeps MakeForm1 from returning, but its own event loop still runs timers. This
        // one finds the box from inside that loop, notes it and presses Ok, which lets MakeForm1
        // go on.
        QObject::connect(&poll, &QTimer::timeout, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Skips the ticks before the box is up and those when no modal window is open.
            if (!box || !box->isVisible()) return;
            seen.push_back({box->text().toStdString(), box->windowTitle().toStdString(),
                            static_cast<int>(box->buttons().size()),
                            box->parentWidget() == nullptr});
            box->button(QMessageBox::Ok)->click();
        });
        // Started before the form is made, since nothing after that line runs until the box is
        // answered.
        poll.start(100);
        auto form = MakeForm1();
        poll.stop();

        // A second box would have been noted and closed in the same way, so one entry means one
        // box.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.text);
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].buttons, 1);
        EXPECT_TRUE(seen[0].parentless);
        EXPECT_TRUE(form->Closed());
        // A closed window is invisible anyway; only this tells that it was not shown for a moment
        // before.
        EXPECT_FALSE(form->WasShown());
        EXPECT_EQ(fakeRender.liveDCs, 0) << "the surface is given back";
        // The set-up ends at the step that failed and does not go on to the context.
        EXPECT_TRUE(fakeRender.Calls("CreateRenderContext").empty());
        EXPECT_GT(fakeRender.draws, 0) << "frame ticks ran while the box was open, harmlessly";
    }
}

TEST(DecimalSeparator, FollowsALocaleChange) {
    fakeRender.Reset();
    // Keeps the default locale to put it back below, as it holds for the whole process and for the
    // tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    // QLocale::setDefault sends no event of its own, so the test sends the one that tells the
    // application of the change.
    QCoreApplication::sendEvent(qApp, &change);
    EXPECT_EQ(DecimalSeparator(), ',');
    auto form = MakeForm1();
    form->Timer2Timer(form->Timer2);
    // Only the separator within the numbers changes: 20.00 becomes 20,00, while the numbers are
    // still parted by a comma and a space.
    EXPECT_EQ(form->Label4->text(), "0,00, 0,00, 20,00");

    QLocale::setDefault(before);
    QCoreApplication::sendEvent(qApp, &change);
    form->Timer2Timer(form->Timer2);
    EXPECT_EQ(form->Label4->text(), "0.00, 0.00, 20.00");
}

// The separator at start-up comes from the user's locale: the test runs itself again with
// LC_ALL set and checks there.
TEST(DecimalSeparator, AtStartUpComesFromTheEnvironment) {
    // Set only for the child process, so it tells the two runs of this test apart and carries the
    // answer the child has to find.
    const QByteArray expected = qgetenv("EXPECTED_DECIMAL_SEPARATOR");
    if (!expected.isEmpty()) {
        EXPECT_EQ(DecimalSeparator(), expected[0]);
        // The child ends here; otherwise it would start a child of its own.
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the single LC_ variables, whatever the environment of the test run
    // sets.
    env.insert("LC_ALL", "de_DE.UTF-8");
    env.insert("EXPECTED_DECIMAL_SEPARATOR", ",");
    child.setProcessEnvironment(env);
    // The child writes to this test's own output, so that its failed checks can be read there.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=DecimalSeparator.AtStartUpComesFromTheEnvironment"});
    ASSERT_TRUE(child.waitForFinished(30000));
    // Checked first because the exit code means something only after a normal exit. GoogleTest
    // returns a code other than 0 when a check in the child fails.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
