// The wheel as high-resolution wheels and touchpads turn it: many small deltas a notch. The
// form is real, the rendering a recorder; the deltas are sent as Qt delivers them.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <QWindow>

#include <vector>

#include "app/tests/fixtures/window/fake_render.h"
#include "app/tests/fixtures/window/gui_test_support.h"

namespace {

class WheelTest : public ::testing::Test {
protected:
    void SetUp() override { NewForm(); }
    // A form of its own, with nothing of the wheel left over and no handler runs noted.
    void NewForm() {
        CloseForm();
        form = MakeForm1();
        form->Timer1->SetEnabled(false);
        form->Timer2->SetEnabled(false);
        runs.clear();
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));  // Qt gives wheel events to shown widgets only
        QObject::connect(
            form.get(), &TForm::OnMouseWheel,
            [this](QObject*, TShiftState, int delta, QPoint, bool&) { runs.push_back(delta); });
    }
    void TearDown() override {
        CloseForm();
        Form1 = nullptr;
    }
    // Closed as the program closes it, so that its close handler gives back what its create
    // handler took.
    void CloseForm() {
        if (form) form->Close();
        form.reset();
    }
    // One wheel event of the given vertical delta over the view, the left button held. Qt
    // passes a sent wheel event to no parent, so it goes to the form, where the view's own
    // wheel events end up.
    void Turn(int delta) {
        const QPointF at = form->Panel1->mapTo(form.get(), QPointF(100, 100));
        QWheelEvent event(at, form->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::LeftButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form.get(), &event);
    }

    std::unique_ptr<TForm1> form;
    std::vector<int> runs;  // the WheelDelta of each run of the handler
};

TEST_F(WheelTest, SmallDeltasRunTheHandlerOncePerFullNotch) {
    const struct {
        int delta, events;
        std::vector<int> runs;
    } cases[] = {
        {15, 7, {}},     // 105 of 120: not yet a notch
        {15, 8, {120}},  // one notch in eight events
        {15, 16, {120, 120}},
        {-15, 8, {-120}},
        {40, 2, {}},
        {40, 3, {120}},  // one notch in three events
        {40, 6, {120, 120}},
        {-40, 3, {-120}},
        {120, 3, {120, 120, 120}},  // a classic wheel: one run for each notch, as it comes
        {-120, 1, {-120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.events) + " x " + std::to_string(c.delta));
        NewForm();
        for (int i = 0; i < c.events; ++i) Turn(c.delta);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(WheelTest, WhatIsLeftOverCountsTowardTheNextNotchInEitherDirection) {
    for (int i = 0; i < 4; ++i) Turn(40);  // a notch and a third
    EXPECT_EQ(runs, std::vector<int>{120});
    Turn(80);  // the third and two more make the second notch
    EXPECT_EQ(runs, (std::vector<int>{120, 120}));

    runs.clear();
    Turn(60);  // half a notch away, then back and one and a half notches toward the user
    Turn(-60);
    EXPECT_TRUE(runs.empty());
    Turn(-100);
    Turn(-80);
    EXPECT_EQ(runs, std::vector<int>{-120});
}

TEST_F(WheelTest, FortyAtATimeStepsTheRadiusOncePerNotch) {
    for (int i = 0; i < 30; ++i) Turn(40);  // ten notches
    float tenSteps = 20;
    for (int i = 0; i < 10; ++i) tenSteps = static_cast<float>(tenSteps + 0.2L);
    EXPECT_EQ(SceneState.CameraRadius, tenSteps);
    EXPECT_EQ(SceneState.LightRadius, 20);
}

}  // namespace
