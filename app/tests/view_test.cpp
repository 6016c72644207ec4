// The view on the screen: the real window and rendering, read back from the X screen.
#include <gtest/gtest.h>

#include "app/tests/fixtures/window/picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "app/tests/fixtures/window/gui_test_support.h"
#include "testsupport/x_input.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = MakeForm1();
        form->resize(480, 420);  // small enough for the screen at any scale used here
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
        ASSERT_TRUE(WaitFor([&] { return !YellowBox(Panel()).isEmpty(); }))
            << "no frame reached the screen";
    }
    void TearDown() override {
        form.reset();
        Form1 = nullptr;
    }

    // What the screen shows of the view panel, in device pixels.
    QImage Panel() {
        const QPoint origin = form->Panel1->mapToGlobal(QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x(), origin.y(), form->Panel1->width(), form->Panel1->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    XInput x;
    std::unique_ptr<TForm1> form;
};

TEST_F(ViewTest, TheFrameFillsThePanelCentredAtEveryScale) {
    // The frames go to the server on a connection of the driver's, so what the screen shows
    // is looked at until it is a whole frame of the panel's size.
    WaitFor([&] {
        const QImage shown = Panel();
        return CentredAndRound(shown) && BlackToTheCorners(shown);
    });
    const QImage image = Panel();
    const QSize device(form->Panel1->PixelWidth(), form->Panel1->PixelHeight());
    ASSERT_EQ(image.size(), device);
    ASSERT_GE(form->devicePixelRatioF(), 1.0);

    EXPECT_TRUE(CentredAndRound(image));
    EXPECT_TRUE(BlackToTheCorners(image));
}

TEST_F(ViewTest, TheToolkitNeverPaintsOverTheView) {
    const QColor face = form->Panel2->palette().color(QPalette::Window);
    auto showsFace = [&](const QImage& image) {
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                if (QColor(image.pixel(x, y)) == face) return true;
        return false;
    };
    ASSERT_FALSE(showsFace(Panel()));
    // With the frames stopped, whatever asks the toolkit to paint the view shows through.
    form->Timer1->SetEnabled(false);
    form->Panel1->update();
    form->Panel1->repaint();
    ASSERT_TRUE(Handled(x, form.get()));
    EXPECT_FALSE(showsFace(Panel())) << "after a repaint request";

    // Covered by another window and uncovered again: the expose brings no background of the
    // toolkit either (what the cover left stays until the next frame).
    QWidget cover;
    QPalette magenta;
    magenta.setColor(QPalette::Window, QColor(255, 0, 255));
    cover.setPalette(magenta);
    cover.setAutoFillBackground(true);
    cover.setGeometry(QRect(form->Panel1->mapToGlobal(QPoint(20, 20)), QSize(200, 150)));
    cover.show();
    ASSERT_TRUE(WaitFor([&] { return cover.windowHandle() && cover.windowHandle()->isExposed(); }));
    ASSERT_TRUE(Handled(x, &cover));
    ASSERT_TRUE(WaitFor([&] { return QColor(Panel().pixel(60, 60)) == QColor(255, 0, 255); }))
        << "the cover never showed over the view";
    cover.hide();
    ASSERT_TRUE(Handled(x, form.get()));
    EXPECT_FALSE(showsFace(Panel())) << "after an expose";
}

}  // namespace
