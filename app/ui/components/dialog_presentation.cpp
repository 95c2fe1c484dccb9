// SPDX-License-Identifier: MIT
#include "app/ui/components/dialog_presentation.h"

#include "app/ui/components/dialog_trace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Covers the window while a dialog is open: dims it, takes the clicks beside the dialog and
// keeps the focus inside it.
class DialogLayer : public QWidget {
public:
    DialogLayer(QWidget* window, QDialog* dialog, OutsideClick outsideClick,
                std::function<void(QSize)> fit)
        : QWidget(window)
        , m_dialog(dialog)
        , m_outsideClick(outsideClick)
        , m_fit(std::move(fit))
    {
        setObjectName(u"dialogScrim"_s);
        setProperty("themeRole", u"scrim"_s);
        setAttribute(Qt::WA_StyledBackground);
        // A part of the window, not a window of its own.
        dialog->setParent(this, Qt::Widget);
        dialog->setProperty("themeRole", u"dialogPanel"_s);
        dialog->setAttribute(Qt::WA_StyledBackground);
        window->installEventFilter(this);
        // A dialog that grows (an error line appears) is placed again at its new size.
        dialog->installEventFilter(this);
        place();
    }

    ~DialogLayer() override
    {
        // Taken down with the window while still open: the dialog closes as Escape would,
        // while it and this layer are whole, so that those waiting on it read it safely.
        if (m_dialog && !m_dialog->isHidden())
            m_dialog->reject();
    }

    void place()
    {
        QWidget* window = parentWidget();
        setGeometry(window->rect());
        if (!m_dialog)
            return;
        if (m_fit) {
            m_fit(window->size());
        } else {
            m_dialog->adjustSize();
            // Wrapped lines need the height they take at this width, more than the hint.
            if (m_dialog->hasHeightForWidth())
                m_dialog->resize(
                    m_dialog->width(),
                    std::max(m_dialog->height(), m_dialog->heightForWidth(m_dialog->width())));
        }
        const QSize size = m_dialog->size().boundedTo(window->size());
        m_dialog->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        else if (watched == m_dialog && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, &DialogLayer::place, Qt::QueuedConnection);
        return false;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_dialog && m_outsideClick == OutsideClick::closes &&
            !m_dialog->geometry().contains(event->position().toPoint()))
            m_dialog->reject();
    }

    bool focusNextPrevChild(bool next) override
    {
        if (!m_dialog)
            return false;
        QWidget* current = QApplication::focusWidget();
        if (!current || !m_dialog->isAncestorOf(current))
            current = m_dialog;
        QWidget* candidate = current;
        // The focus chain is finite; the bound guards against a broken one.
        for (int guard = 0; guard < 10000; ++guard) {
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
            if (!candidate || candidate == current)
                break;
            if (m_dialog->isAncestorOf(candidate) && candidate->isVisibleTo(m_dialog) &&
                candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
                candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    QPointer<QDialog> m_dialog;
    OutsideClick m_outsideClick;
    std::function<void(QSize)> m_fit;
};

// The default button if there is one, else the first control that takes the focus from
// the keyboard.
void focusInside(QDialog* dialog)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->property("default").toBool() && button->isVisibleTo(dialog)) {
            button->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    QWidget* candidate = dialog;
    for (int guard = 0; guard < 10000; ++guard) {
        candidate = candidate->nextInFocusChain();
        if (!candidate || candidate == dialog)
            break;
        if (dialog->isAncestorOf(candidate) && candidate->isVisibleTo(dialog) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    dialog->setFocus(Qt::PopupFocusReason);
}

} // namespace

QFuture<int> presentDialog(QWidget* window, QDialog* dialog, OutsideClick outsideClick,
                           std::function<void(QSize)> fit)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();

    // The content rests while the dialog is open: no input, no focus, no shortcuts.
    QList<QPointer<QWidget>> rested;
    QPointer<DialogLayer> layer;
    if (window) {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                rested.append(child);
            }
        }
        layer = new DialogLayer(window, dialog, outsideClick, std::move(fit));
    }
    auto end = [promise, rested, layer, name = dialog->objectName()](int code) {
        if (promise->future().isFinished())
            return;
        dialog_trace::step(u"closed "_s + name);
        for (const QPointer<QWidget>& widget : rested) {
            if (widget)
                widget->setEnabled(true);
        }
        // Later: the layer's own click may be what closed the dialog, and the dialog is
        // its child.
        if (layer) {
            layer->hide();
            layer->setObjectName(QString());
            layer->deleteLater();
        }
        promise->addResult(code);
        promise->finish();
    };
    const bool ownsDialog = !layer;
    QObject::connect(dialog, &QDialog::finished, dialog, [end, dialog, ownsDialog](int code) {
        end(code);
        // Otherwise the layer takes it along.
        if (ownsDialog)
            dialog->deleteLater();
    });
    // Taken down with its window (the program ending): the caller still hears of it.
    QObject::connect(dialog, &QObject::destroyed, [end] { end(QDialog::Rejected); });
    if (layer) {
        layer->show();
        layer->raise();
    }
    dialog->show();
    focusInside(dialog);
    dialog_trace::step(u"shown "_s + dialog->objectName());
    return future;
}

QWidget* activeScrim(QWidget* window)
{
    if (!window)
        return nullptr;
    const QList<QWidget*> layers =
        window->findChildren<QWidget*>(u"dialogScrim"_s, Qt::FindDirectChildrenOnly);
    return layers.isEmpty() ? nullptr : layers.last();
}
