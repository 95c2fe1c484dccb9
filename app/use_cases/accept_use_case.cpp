// SPDX-License-Identifier: MIT
#include "app/use_cases/accept_use_case.h"

#include "app/core/database/history_dao.h"
#include "app/core/exception_text.h"
#include "app/providers/app_settings_notifier.h"
#include "app/providers/desktop_holders.h"
#include "app/providers/recent_history_notifier.h"
#include "app/providers/state_container.h"
#include "app/services/platform/clipboard_manager.h"
#include "app/services/platform/window_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

AcceptUseCase::AcceptUseCase(StateContainer& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
}

void AcceptUseCase::record(const QList<ChainStep>& steps)
{
    HistoryDao& history = m_state.historyDaoProvider();
    QList<QFuture<qint64>> writes;
    for (const ChainStep& step : steps) {
        // Empty results are never history.
        if (step.output.isEmpty())
            continue;
        // No context object: the writes end on the database's thread, possibly after
        // whoever accepted has gone.
        writes.append(
            history.insertRecord(step.input, step.output, step.transformId, step.transformName)
                .onFailed([]() -> qint64 {
                    qWarning().noquote() << "[Quellor Text] A history entry could not be written.";
                    return 0;
                }));
    }
    if (writes.isEmpty())
        return;
    // The recent history is told on its own thread, if it is still there by then.
    QPointer<RecentHistoryNotifier> recent(&m_state.recentHistoryProvider());
    QtFuture::whenAll(writes.begin(), writes.end()).then([recent](const auto&) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [recent] {
                if (recent)
                    recent->invalidate();
            },
            Qt::QueuedConnection);
    });
}

QFuture<void> AcceptUseCase::delay(int ms)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QTimer::singleShot(ms, this, [promise] { promise->finish(); });
    return promise->future();
}

QFuture<void> AcceptUseCase::deliver(const QString& text, bool paste, bool afterDelay)
{
    ClipboardManager& clipboard = m_state.clipboardManagerProvider();
    if (!paste)
        return clipboard.writeText(text);
    // A result left on the clipboard has been announced where it is; nothing more here.
    const auto ended = [](ClipboardManager::PasteOutcome) {
    };
    if (!afterDelay)
        return clipboard.pasteBack(text).then(ended);
    return delay(kPasteDelayMs)
        .then(this, [&clipboard, text] { return clipboard.pasteBack(text); })
        .unwrap()
        .then(ended);
}

QFuture<void> AcceptUseCase::accept(const QList<ChainStep>& steps, const QString& text,
                                    HandOver how)
{
    record(steps);

    // A capture that lands while the text is handed over is the next one's; it stays.
    CapturedTextNotifier& captured = m_state.capturedTextProvider();
    auto replaced = std::make_shared<bool>(false);
    auto watch = std::make_shared<QMetaObject::Connection>(
        connect(&captured, &StateHolder::changed, this, [replaced] { *replaced = true; }));
    const bool paste = m_state.appSettingsProvider().value().autoPasteEnabled;

    QFuture<bool> returned = QtFuture::makeReadyFuture(true);
    if (how == HandOver::returnToSource) {
        // Where only the focused program may write the clipboard, this is the last moment.
        m_state.clipboardManagerProvider().stageForPaste(text);
        returned = m_state.windowServiceProvider()
                       .hideForPaste()
                       .then(this, [] { return true; })
                       .onFailed(this, [] {
                           // The text is not lost: it stays on the clipboard for the user.
                           qWarning().noquote()
                               << u"[Quellor Text] Returning to the source window failed ("_s +
                                      exceptionText(std::current_exception()) +
                                      u"); the result is on the clipboard."_s;
                           return false;
                       });
    }
    const bool afterDelay = how == HandOver::returnToSource;
    return returned
        .then(this,
              [this, text, paste, afterDelay](bool back) {
                  // The paste has nowhere to go: the user pastes it, and is told so.
                  if (paste && !back) {
                      return m_state.clipboardManagerProvider().leaveForPaste(text).then(
                          [](ClipboardManager::PasteOutcome) {});
                  }
                  return deliver(text, paste, afterDelay);
              })
        .unwrap()
        .onFailed(this,
                  [] {
                      qWarning().noquote()
                          << "[Quellor Text] The result could not be pasted or copied.";
                  })
        .then(this, [this, watch, replaced] {
            disconnect(*watch);
            if (!*replaced)
                m_state.capturedTextProvider().clear();
        });
}
