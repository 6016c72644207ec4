// What the tests look for in a picture of the view.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

inline bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }

// The bounding box of the yellow sphere.
inline QRect YellowBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsYellow(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}
