// What the tests look for in a picture of the view.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cmath>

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
