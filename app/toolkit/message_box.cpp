#include "app/toolkit/message_box.h"

#include <QMessageBox>
#include <QString>

#include <cstdio>

void MessageBox(const char* text, const char* caption) {
    // Also on the standard error, for whoever started the program from a terminal or a script.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.exec();
}
