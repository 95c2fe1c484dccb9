// SPDX-License-Identifier: MIT
#include "app/services/platform/qt_primary_selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>
#include <QTimer>

#include <memory>

// Answers a read of the selection at once when Qt already has text, and otherwise turns the
// clipboard's change signal into a future with a time limit. The signal and the timer share one
// wait record, and whichever comes first completes it.
QtPrimarySelection::QtPrimarySelection(QObject* parent)
    : QObject(parent)
{
}

QFuture<QString> QtPrimarySelection::read()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return QtFuture::makeReadyFuture(QString());
    const QString now = clipboard->text(QClipboard::Selection);
    if (!now.isEmpty())
        return QtFuture::makeReadyFuture(now);

    // The offer may still be on its way: take the first one that arrives, or nothing.
    struct Wait {
        QPromise<QString> promise;
        QMetaObject::Connection changed;
        // Set by the first side to answer, so the promise gets exactly one result.
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    wait->promise.start();
    auto finish = [wait](const QString& text) {
        if (wait->done)
            return;
        wait->done = true;
        disconnect(wait->changed);
        wait->promise.addResult(text);
        wait->promise.finish();
    };
    wait->changed =
        connect(clipboard, &QClipboard::changed, this, [clipboard, finish](QClipboard::Mode mode) {
            if (mode != QClipboard::Selection)
                return;
            const QString text = clipboard->text(QClipboard::Selection);
            // An empty change does not end the wait; a later one may still bring text before the
            // time runs out.
            if (!text.isEmpty())
                finish(text);
        });
    // The timer holds the record weakly, so only the signal's connection keeps it alive. If this
    // object goes first, both connections drop and the unfinished promise cancels its future.
    QTimer::singleShot(kOfferWaitMs, this, [weak = std::weak_ptr<Wait>(wait)] {
        if (const auto live = weak.lock(); live && !live->done) {
            live->done = true;
            disconnect(live->changed);
            live->promise.addResult(QString());
            live->promise.finish();
        }
    });
    return wait->promise.future();
}
