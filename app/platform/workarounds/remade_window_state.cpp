// A remade window kept at its state and size under mutter: remade_window_state.h says why and
// when it goes.
#include "app/platform/workarounds/remade_window_state.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// Watches every event of the application for those of the window and its children.
class StateKeeper : public QObject {
public:
    StateKeeper(QWidget* window, Qt::WindowStates state, QSize size)
        : QObject(window), window_(window), state_(state), size_(size) {
        // One a window: a remake's keeper replaces the one of the remake before.
        delete window->findChild<QObject*>(QLatin1String(Name), Qt::FindDirectChildrenOnly);
        setObjectName(Name);
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (done_ || widget == nullptr || widget->window() != window_) return false;
        switch (event->type()) {
            case QEvent::WindowStateChange:
                if (widget != window_ || undoing_ || undone_) break;
                if ((window_->windowState() & Qt::WindowMaximized) != 0 &&
                    (state_ & Qt::WindowMaximized) == 0) {
                    undoing_ = true;
                    window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
                    undoing_ = false;
                    undone_ = true;
                } else {
                    Done();
                }
                break;
            case QEvent::Resize:
                // The maximised size still comes through, then the compositor's answer to the
                // state taken back, a size of its own choice (mutter's is smaller than the
                // window's): the window takes the size it had. A few times at most, so that a
                // compositor that holds to its size cannot start a resizing match.
                if (widget == window_ && undone_ &&
                    (window_->windowState() & Qt::WindowMaximized) == 0 &&
                    window_->size() != size_) {
                    window_->resize(size_);
                    if (++resized_ == 3) Done();
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress: Done(); break;
            default: break;
        }
        return false;
    }

private:
    static constexpr char Name[] = "orbitviewStateKeeper";
    void Done() {
        done_ = true;
        deleteLater();
    }

    QWidget* window_;
    Qt::WindowStates state_;
    QSize size_;
    bool undoing_ = false, undone_ = false, done_ = false;
    int resized_ = 0;
};

}  // namespace

void KeepTheStateOfARemadeWindow(QWidget* window, Qt::WindowStates state, QSize size) {
    new StateKeeper(window, state, size);
}
