// The application object of the window toolkit: Qt set up, the forms created from their
// stored descriptions, the message loop run until the main form closes.
#pragma once

#include <QApplication>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

#include "app/platform/display_connection.h"
#include "app/toolkit/form.h"

// Loads a form from its stored description, then runs its OnCreate. The form is hidden.
void CreateFromDescription(TForm* form);

// The application object: initialise, create the forms from their descriptions, run.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    // Destroys the forms and their components, then Qt.
    ~TApplication() override;

    // Sets up Qt (on Wayland where the session has it, otherwise on the xcb platform, unless
    // another one is asked for), reads the decimal separator and starts following locale
    // changes. toolkitStarting, when given, runs once the window system is chosen and its
    // display checked, right before Qt starts: work begun there runs alongside Qt's start and
    // the rest of the program's.
    void Initialize(const char* programPath, const std::function<void()>& toolkitStarting = {});

    // Creates a form from its stored description; the first one becomes the main form once
    // its OnCreate has run.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto* form = new Form();
        forms_.emplace_back(form);
        reference = form;
        connect(form, &TForm::FormClosed, this, &TApplication::FormClosed);
        CreateFromDescription(form);
        if (!mainForm_) mainForm_ = form;
    }

    // Shows the main form and runs the message loop until it closes. Returns the program's
    // exit status: 0, or 1 when the main form closed before it could be shown.
    int Run();

    // A form has closed: the main form's closing ends the message loop.
    void FormClosed(TForm* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<DisplayConnection> display_;
    std::unique_ptr<QApplication> qt_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;
