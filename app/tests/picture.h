// What the tests look for in a picture of the view.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cmath>
#include <utility>

inline bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }

// The bounding box of the yellow sphere.
inline QRect YellowBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsYellow(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The yellow sphere in the middle of the picture, within 2 pixels, and round: the frame was
// drawn at the picture's size with its true aspect.
inline ::testing::AssertionResult CentredAndRound(const QImage& image) {
    const QRect sphere = YellowBox(image);
    if (sphere.isEmpty()) return ::testing::AssertionFailure() << "no yellow sphere";
    const QPointF centre = QRectF(sphere).center();
    if (std::abs(centre.x() - image.width() / 2.0) > 2 ||
        std::abs(centre.y() - image.height() / 2.0) > 2 ||
        std::abs(sphere.width() - sphere.height()) > 2)
        return ::testing::AssertionFailure()
               << "the sphere is " << sphere.width() << "x" << sphere.height() << " at "
               << centre.x() << "," << centre.y() << " in a picture of " << image.width() << "x"
               << image.height();
    return ::testing::AssertionSuccess();
}

// Black at every corner, inset by that many pixels: the picture covers the whole view, nothing
// of the toolkit or of what lies under the window shows there.
inline ::testing::AssertionResult BlackToTheCorners(const QImage& image, int inset = 0) {
    const int l = inset, t = inset, r = image.width() - 1 - inset, b = image.height() - 1 - inset;
    for (QPoint corner : {QPoint(l, t), QPoint(r, t), QPoint(l, b), QPoint(r, b)})
        if ((image.pixel(corner) & 0xffffff) != 0)
            return ::testing::AssertionFailure()
                   << "not black at " << corner.x() << "," << corner.y() << ": " << std::hex
                   << (image.pixel(corner) & 0xffffff);
    return ::testing::AssertionSuccess();
}

inline bool IsBlack(QRgb c) { return (c & 0xffffff) == 0; }

// The view as a nested compositor's output shows it: the black rectangle around the scene in
// its middle. Its top and bottom edges are found from the yellow sphere up and down its column
// (past the cube's face above and below it) to the status strip and the control panel; its sides
// are where the view's black stops on the row below its top edge, at the window's border where the
// compositor draws one (kwin 6). Where the background is as black as the view (kwin 5.27 draws
// no border), that black runs on past the window, and the status strip above the view, as
// wide as the window, bounds it.
inline QRect ViewRectOn(const QImage& output) {
    const QRect sphere = YellowBox(output);
    if (sphere.isEmpty()) return {};
    const int x = sphere.center().x();
    const auto blackAt = [&](int px, int py) { return IsBlack(output.pixel(px, py)); };
    // From the sphere outward: the scene, then the view's black; the last black row.
    const auto edge = [&](int step, int limit) {
        int y = sphere.center().y();
        while (y != limit && !blackAt(x, y)) y += step;
        while (y != limit && blackAt(x, y)) y += step;
        return y - step;
    };
    const int top = edge(-1, -1), bottom = edge(1, output.height());
    if (top < 1) return {};
    // The run through x of pixels on a row that are black, or are not.
    const auto run = [&](int y, bool black) {
        int left = x, right = x;
        while (left > 0 && blackAt(left - 1, y) == black) --left;
        while (right + 1 < output.width() && blackAt(right + 1, y) == black) ++right;
        return std::pair(left, right);
    };
    auto [left, right] = run(top + 1, true);
    const auto [stripLeft, stripRight] = run(top - 1, false);
    if (right - left > stripRight - stripLeft + 4) {
        left = stripLeft;
        right = stripRight;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

inline QImage ViewOn(const QImage& output) {
    const QRect view = ViewRectOn(output);
    return view.isEmpty() ? QImage() : output.copy(view);
}

// The blocks of 2 x 2 pixels of an area, in a grid that starts dx, dy pixels into it, that hold
// more than one colour. A picture drawn at half the device pixels and magnified has none at
// one of the four offsets of the grid; one drawn at the device pixels has them along every
// edge of its text and its buttons, at each offset.
inline int BlocksOfTwoColours(const QImage& image, const QRect& area, int dx, int dy) {
    int blocks = 0;
    for (int y = area.top() + dy; y + 1 <= area.bottom(); y += 2)
        for (int x = area.left() + dx; x + 1 <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c)
                ++blocks;
        }
    return blocks;
}

// The fewest such blocks at any offset of the grid.
inline int FewestBlocksOfTwoColours(const QImage& image, const QRect& area) {
    int fewest = -1;
    for (int dy : {0, 1})
        for (int dx : {0, 1}) {
            const int blocks = BlocksOfTwoColours(image, area, dx, dy);
            if (fewest < 0 || blocks < fewest) fewest = blocks;
        }
    return fewest;
}
