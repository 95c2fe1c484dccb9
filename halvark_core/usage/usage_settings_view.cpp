// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_settings_view.h"

#include "halvark_core/settings/confirm_dialog.h"
#include "halvark_core/usage/usage_recorder.h"
#include "halvark_core/usage/usage_summary_panel.h"

#include <QPromise>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Hosts the usage panel and gives it confirmReset() as the step to run for a reset. That asks in a
// dialog, clears the recorder only on acceptance, and reports through a future. The future
// finishes normally after a cancel as well as after a clear, and carries an exception if clearing
// fails.
UsageSettingsView::UsageSettingsView(UsageRecorder& recorder, UsageTaskNames taskNames,
                                     QWidget* parent)
    : QWidget(parent)
    , m_recorder(recorder)
{
    setObjectName(u"usageSettings"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_panel = new UsageSummaryPanel(
        recorder, [this] { return confirmReset(); }, std::move(taskNames));
    column->addWidget(m_panel);
}

QFuture<void> UsageSettingsView::confirmReset()
{
    // Shared, because the handlers below each need it after this function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* dialog = new ConfirmDialog(
        u"Reset usage stats?"_s,
        u"This permanently deletes all recorded API usage and cost history. It cannot be undone."_s,
        u"Reset"_s, window());
    dialog->setObjectName(u"resetUsageDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    UsageRecorder* recorder = &m_recorder;
    // Closing it any other way than Reset is Cancel.
    connect(dialog, &QDialog::finished, this, [promise, recorder](int result) {
        if (result != QDialog::Accepted) {
            promise->finish();
            return;
        }
        QFuture<void> cleared;
        try {
            cleared = recorder->clear();
        } catch (...) {
            // An exception thrown by the call itself becomes a failed future, so both kinds of
            // failure end in the one onFailed handler.
            cleared = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        cleared.then([promise] { promise->finish(); }).onFailed([promise] {
            promise->setException(std::current_exception());
            promise->finish();
        });
    });
    // A view that goes first leaves nothing waiting.
    connect(this, &QObject::destroyed, dialog, [promise] {
        // The dialog may have settled the promise already while still waiting for its deletion.
        if (!promise->future().isFinished())
            promise->finish();
    });
    dialog->open();
    return promise->future();
}
