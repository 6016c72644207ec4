#include "app/tests/gui_test_support.h"

void Pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<TForm1> MakeForm1() {
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    CreateFromDescription(form.get());
    return form;
}
