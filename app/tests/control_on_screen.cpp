/*
 * Reads a control's pixels from the root window, so the picture is what the server displays at
 * that place, including another window that covers the program's. Place and size come from the
 * stored form, not from the live widget.
 */
#include "app/tests/control_on_screen.h"

#include "testsupport/stored_form.h"

// After Qt's headers: Xlib's macros (Status, None, ...) clash with names of Qt's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

QImage ControlOnScreen(Display* display, unsigned long window, const char* name) {
    const FormObject& control = StoredObject(StoredMainForm(), name);
    const int width = static_cast<int>(control.Integer("Width"));
    const int height = static_cast<int>(control.Integer("Height"));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display),
                          static_cast<int>(control.Integer("Left")),
                          static_cast<int>(control.Integer("Top")), &x, &y, &child);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    XImage* shot =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot == nullptr) return image;
    // The server's pixel may have a zero top byte, while Format_RGB32 wants 0xff there: 0x00c0a010
    // is stored as 0xffc0a010.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.setPixel(column, row,
                           static_cast<QRgb>(XGetPixel(shot, column, row)) | 0xff000000u);
    XDestroyImage(shot);
    return image;
}
