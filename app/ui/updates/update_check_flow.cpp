// SPDX-License-Identifier: MIT
#include "app/ui/updates/update_check_flow.h"

#include "app/ui/components/alert_dialog.h"
#include "app/ui/components/dialog_presentation.h"
#include "app/ui/components/spinner.h"
#include "halvark_core/settings/button_dialog.h"
#include "halvark_theme/theme_icons.h"
#include "halvark_updates/update_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Runs an on-demand update check as two dialogs in sequence. `runUpdateCheck()` shows the progress
// dialog and starts the service; when the status arrives, the continuation closes that dialog,
// turns the status into text with `updateResultMessage()` and presents the result. These values
// identify the result dialog's buttons, and the last step compares the answer with them to decide
// whether to call `openChangelog`. The window may vanish while the check runs, so widgets are held
// through QPointer across each wait.
enum Answer { ok, later, openChangelog };

// Shown while the manifest is read; only the end of the check closes it.
class UpdateProgressDialog : public ButtonDialog {
public:
    explicit UpdateProgressDialog(QWidget* parent)
        : ButtonDialog(parent)
    {
        setObjectName(u"updateProgress"_s);
        setWindowTitle(u"Checking for updates…"_s);
        setAccessibleName(windowTitle());
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(24, 24, 32, 24);
        layout->setSpacing(16);
        layout->addWidget(new Spinner(28));
        auto* label = new QLabel(u"Checking for updates…"_s);
        label->setProperty("textStyle", u"bodyLarge"_s);
        layout->addWidget(label);
        // Ties the dialog to its content's size hint, so the user cannot resize it.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    // Raises the flag before closing, so that from here on `reject()` is no longer blocked.
    void finishCheck()
    {
        m_finished = true;
        accept();
    }

    // QDialog routes the Escape key and a window close through here; swallowing the call keeps the
    // indicator up until `finishCheck()`.
    void reject() override
    {
        if (m_finished)
            QDialog::reject();
    }

private:
    bool m_finished = false;
};

} // namespace

// Tries the alternatives in turn and treats what is left as a failure. A new alternative in
// UpdateStatus needs its own branch, because the final `std::get` throws for anything but
// UpdateCheckFailed. Example: current 2.1.0 with latest 2.0.0 gives "You're on v2.1.0, which is
// newer than the latest release (v2.0.0)."
UpdateResultMessage updateResultMessage(const UpdateStatus& status)
{
    if (const auto* upToDate = std::get_if<UpdateUpToDate>(&status))
        return {u"You're up to date"_s,
                u"You're on the latest version (v"_s + upToDate->currentVersion + u")."_s,
                {},
                false};
    if (const auto* ahead = std::get_if<UpdateAheadOfLatest>(&status))
        return {u"You're up to date"_s,
                u"You're on v"_s + ahead->currentVersion +
                    u", which is newer than the latest release (v"_s + ahead->latest.version +
                    u")."_s,
                {},
                false};
    if (const auto* available = std::get_if<UpdateAvailable>(&status))
        return {u"Update available"_s,
                u"Version "_s + available->release.version + u" is available."_s,
                u"Open the changelog to see what's new and download the update."_s, true};
    return {u"Update check failed"_s, std::get<UpdateCheckFailed>(status).message, {}, false};
}

QFuture<void> runUpdateCheck(QWidget* window, UpdateService& service,
                             std::function<void()> openChangelog)
{
    QPointer<QWidget> context(window);
    auto* progress = new UpdateProgressDialog(window);
    QPointer<UpdateProgressDialog> progressHandle(progress);
    presentDialog(window, progress, OutsideClick::ignored);
    // The service is the context, so the continuation runs on its thread and is dropped if the
    // service goes first. It returns a future of its own, and `unwrap()` flattens the two so that
    // the caller waits for the result dialog too.
    return service.checkForUpdate()
        .then(&service,
              [context, progressHandle,
               openChangelog = std::move(openChangelog)](const UpdateStatus& status) {
                  if (progressHandle)
                      progressHandle->finishCheck();
                  // Nothing is left to show the result on; a finished future lets the caller's
                  // future complete.
                  if (!context)
                      return QtFuture::makeReadyFuture();
                  const UpdateResultMessage message = updateResultMessage(status);
                  auto* dialog = new AlertDialog(message.title, 400, context);
                  dialog->setObjectName(u"updateResult"_s);
                  // Failure is tested first, then the changelog offer; both up-to-date results
                  // fall through to the check mark.
                  dialog->setIcon(ThemeIcons::bundledIcon(
                      std::holds_alternative<UpdateCheckFailed>(status) ? IconName::error
                      : message.offersChangelog                         ? IconName::update
                                                                        : IconName::checkCircle,
                      std::holds_alternative<UpdateCheckFailed>(status) ? IconRole::error
                                                                        : IconRole::primary));
                  dialog->addText(message.text);
                  if (!message.detail.isEmpty())
                      dialog->addText(message.detail);
                  if (message.offersChangelog) {
                      dialog->addAction(u"Later"_s, later);
                      dialog->addAction(u"Open Changelog"_s, Answer::openChangelog,
                                        AlertDialog::Emphasis::filled);
                  } else {
                      dialog->addAction(u"OK"_s, ok, AlertDialog::Emphasis::filled);
                  }
                  // The answer is read after the dialog has closed, so the pointer must notice a
                  // dialog that is already deleted.
                  QPointer<AlertDialog> handle(dialog);
                  return presentDialog(context, dialog, OutsideClick::closes)
                      .then([handle, openChangelog](int) {
                          // The dialog is deleted later, after this runs.
                          if (handle && handle->answer() == Answer::openChangelog && openChangelog)
                              openChangelog();
                      });
              })
        .unwrap();
}
