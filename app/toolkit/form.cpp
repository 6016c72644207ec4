/*
 * Runs a top-level window: it lays out aligned children at each resize, links the tab stops into
 * one chain and turns wheel deltas into whole notches. Close() and the window system's close event
 * both go through RunClose, where an OnClose handler may refuse; otherwise the form is marked
 * closed and FormClosed goes out. ArrangeTabOrder has to run before the first show if the first
 * tab stop is to get the focus.
 */
#include "app/toolkit/form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QObject>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSize>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/platform/workarounds/remade_window_state.h"
#include "app/toolkit/controls.h"
#include "app/toolkit/event_args.h"

TForm::TForm() : QWidget(nullptr) { setAttribute(Qt::WA_QuitOnClose, false); }

void TForm::Close() {
    if (closed_) return;
    if (RunClose()) hide();
}

bool TForm::RunClose() {
    // With no handler connected the action stays caHide and the form closes. Only caNone refuses;
    // any other value closes it just as caHide does.
    TCloseAction action = caHide;
    emit OnClose(this, action);
    if (action == caNone) return false;
    // Set before FormClosed goes out, so a Close() from one of its receivers returns at once.
    closed_ = true;
    emit FormClosed(this);
    return true;
}

void TForm::closeEvent(QCloseEvent* event) {
    if (closed_ || RunClose())
        event->accept();
    else
        event->ignore();
}

void TForm::AlignControls() {
    QRect area = rect();
    std::vector<std::pair<QWidget*, TControl*>> aligned;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            if (auto* control = dynamic_cast<TControl*>(widget);
                control && control->Align != alNone)
                aligned.emplace_back(widget, control);

    // Each pass cuts its strips off what the former left, so the order decides who gets the
    // corners: in an 800x600 form, a top of 40 and a bottom of 60 span the full width, and the
    // client gets 500 from y = 40. Children of equal alignment stack in the order of children().
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (auto [widget, control] : aligned) {
            if (control->Align != pass) continue;
            QRect r = widget->geometry();
            switch (pass) {
                case alTop:
                    r = QRect(area.left(), area.top(), area.width(), r.height());
                    area.setTop(area.top() + r.height());
                    break;
                case alBottom:
                    r = QRect(area.left(), area.top() + area.height() - r.height(), area.width(),
                              r.height());
                    area.setHeight(area.height() - r.height());
                    break;
                case alLeft:
                    r = QRect(area.left(), area.top(), r.width(), std::max(0, area.height()));
                    area.setLeft(area.left() + r.width());
                    break;
                case alRight:
                    r = QRect(area.left() + area.width() - r.width(), area.top(), r.width(),
                              std::max(0, area.height()));
                    area.setWidth(area.width() - r.width());
                    break;
                default:
                    r = QRect(area.left(), area.top(), std::max(0, area.width()),
                              std::max(0, area.height()));
                    break;
            }
            if (widget->geometry() != r) widget->setGeometry(r);
        }
    }
}

void TForm::ArrangeTabOrder() {
    std::vector<QWidget*> chain;
    auto walk = [&chain](auto&& self, QWidget* parent) -> void {
        std::vector<std::pair<QWidget*, TControl*>> controls;
        for (QObject* child : parent->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                if (auto* control = dynamic_cast<TControl*>(widget))
                    controls.emplace_back(widget, control);
        // Stable, so controls of equal TabOrder keep their order among the children.
        std::stable_sort(controls.begin(), controls.end(), [](const auto& a, const auto& b) {
            return a.second->TabOrder < b.second->TabOrder;
        });
        for (auto [widget, control] : controls) {
            // A control comes before its own children, and one that is no tab stop is still
            // searched for some.
            if (control->TabStop) chain.push_back(widget);
            self(self, widget);
        }
    };
    walk(walk, this);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    firstTabStop_ = chain.empty() ? nullptr : chain.front();
}

void TForm::RemakeNativeWindow() {
    if (!isVisible()) return;
    // Read before hide() and destroy(), since the new window is given both.
    const QRect placed = geometry();
    const Qt::WindowStates state = windowState();
    hide();
    destroy();
    create();
    setGeometry(placed);
    // The compositor takes the window made anew for a new window, and may place it as one.
    KeepTheStateOfARemadeWindow(this, state, placed.size());
    show();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignControls();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show sets the focus; the show() in RemakeNativeWindow leaves it alone.
    if (!wasShown_) {
        wasShown_ = true;
        if (firstTabStop_) firstTabStop_->setFocus(Qt::OtherFocusReason);
    }
}

void TForm::wheelEvent(QWheelEvent* event) {
    // Whatever lies under the pointer and whichever control has the focus, a wheel event
    // that none of the controls takes ends here. High-resolution wheels and touchpads send a
    // notch (120) in many smaller deltas: they add up, and OnMouseWheel runs once for every
    // full notch in either direction, with what is left over kept for the next event. A
    // classic wheel's 120 runs it once, at once.
    wheelRemainder_ += event->angleDelta().y();
    // With 50 left over, a delta of 200 makes 250: two notches run and 10 stays. At -130 one notch
    // of -120 runs and -10 stays.
    while (wheelRemainder_ >= WheelNotch || wheelRemainder_ <= -WheelNotch) {
        const int notch = wheelRemainder_ > 0 ? WheelNotch : -WheelNotch;
        wheelRemainder_ -= notch;
        bool handled = false;
        emit OnMouseWheel(this, ShiftOf(event->buttons(), event->modifiers()), notch,
                          event->globalPosition().toPoint(), handled);
    }
    event->accept();
}
