// SPDX-License-Identifier: MIT
#include "app/ui/components/dialog_presentation.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPromise>
#include <QScreen>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Covers the window's content while a dialog is open: dims it and takes the clicks.
class Scrim : public QWidget {
public:
    Scrim(QWidget* window, QDialog* dialog, OutsideClick outsideClick)
        : QWidget(window)
        , m_dialog(dialog)
        , m_outsideClick(outsideClick)
    {
        setObjectName(u"dialogScrim"_s);
        setProperty("themeRole", u"scrim"_s);
        setAttribute(Qt::WA_StyledBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_outsideClick == OutsideClick::closes && m_dialog)
            m_dialog->reject();
        else if (m_dialog)
            m_dialog->activateWindow();
    }

private:
    QPointer<QDialog> m_dialog;
    OutsideClick m_outsideClick;
};

void placeOver(QWidget* window, QDialog* dialog)
{
    dialog->adjustSize();
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(window->frameGeometry().center());
    // Keep it on the window's screen.
    if (const QScreen* screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), available.left(),
                                  std::max(available.left(), available.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), available.top(),
                                 std::max(available.top(), available.bottom() - frame.height())));
    }
    dialog->move(frame.topLeft());
}

} // namespace

QFuture<int> presentDialog(QWidget* window, QDialog* dialog, OutsideClick outsideClick)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> future = promise->future();

    // The content rests while the dialog is open: nothing behind it takes focus or input.
    QList<QPointer<QWidget>> rested;
    if (window) {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                rested.append(child);
            }
        }
    }
    QPointer<Scrim> scrim;
    if (window) {
        scrim = new Scrim(window, dialog, outsideClick);
        scrim->show();
        scrim->raise();
    }
    auto end = [promise, rested, scrim](int code) {
        if (promise->future().isFinished())
            return;
        // Later: the scrim's own click may be what closed the dialog.
        if (scrim) {
            scrim->hide();
            scrim->setObjectName(QString());
            scrim->deleteLater();
        }
        for (const QPointer<QWidget>& widget : rested) {
            if (widget)
                widget->setEnabled(true);
        }
        promise->addResult(code);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [end, dialog](int code) {
        end(code);
        dialog->deleteLater();
    });
    // Taken down with its window (the program ending): the caller still hears of it.
    QObject::connect(dialog, &QObject::destroyed, [end] { end(QDialog::Rejected); });
    dialog->setWindowModality(Qt::NonModal);
    if (window && window->isVisible())
        placeOver(window, dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return future;
}

QWidget* activeScrim(QWidget* window)
{
    if (!window)
        return nullptr;
    const QList<QWidget*> scrims =
        window->findChildren<QWidget*>(u"dialogScrim"_s, Qt::FindDirectChildrenOnly);
    return scrims.isEmpty() ? nullptr : scrims.last();
}
