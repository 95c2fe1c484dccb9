// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/launch_at_login_prompt.h"

#include "app/services/platform/app_actions.h"
#include "app/ui/components/alert_dialog.h"
#include "app/ui/components/dialog_presentation.h"
#include "halvark_theme/theme_icons.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// Builds an alert with three actions, each carrying a LaunchAtLoginChoice as its integer code, and
// shows it through the shared presenter. The continuation ignores the code the presenter passes
// and reads the answer from the dialog itself, so a dismissal stays distinct from a choice.
QFuture<QVariant> showLaunchAtLoginPromptDialog(QWidget* window)
{
    auto* dialog = new AlertDialog(u"Launch at login?"_s, 400, window);
    dialog->setObjectName(u"launchAtLoginPrompt"_s);
    dialog->setIcon(ThemeIcons::bundledIcon(IconName::rocket, IconRole::primary));
    dialog->addText(u"Start Quellor Text automatically when you log in, so your hotkey is always "
                    u"ready. It opens quietly in the system tray — no window.\n\nYou can change "
                    u"this any time in Settings or from the tray menu."_s);
    dialog->addAction(u"Don't ask again"_s, int(LaunchAtLoginChoice::dontAskAgain));
    dialog->addAction(u"Not now"_s, int(LaunchAtLoginChoice::notNow));
    dialog->addAction(u"Launch at login"_s, int(LaunchAtLoginChoice::enable),
                      AlertDialog::Emphasis::filled);
    // Turns null if the dialog is destroyed first, so the continuation then gives no answer
    // instead of reading a dead pointer.
    QPointer<AlertDialog> handle(dialog);
    return presentDialog(window, dialog, OutsideClick::closes).then([handle](int) {
        // Read before the dialog is deleted, which happens after this runs.
        const std::optional<int> answer = handle ? handle->answer() : std::nullopt;
        return answer ? QVariant(*answer) : QVariant();
    });
}
