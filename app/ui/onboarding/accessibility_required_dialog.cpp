// SPDX-License-Identifier: MIT
#include "app/ui/onboarding/accessibility_required_dialog.h"

#include "app/providers/state_container.h"
#include "app/providers/system_status_notifiers.h"
#include "app/ui/components/dialog_presentation.h"
#include "app/ui/onboarding/accessibility_permission_card.h"

using namespace Qt::StringLiterals;

// Builds an alert that puts the live permission card between two lines of text, and watches the
// shared accessibility status so it can close itself. The card gets the same notifier the dialog
// listens to, so both react to one source. The show function hands the dialog to the presenter and
// turns whatever result comes back into an empty QVariant.
AccessibilityRequiredDialog::AccessibilityRequiredDialog(StateContainer& state, QWidget* parent)
    : AlertDialog(u"Desktop access required"_s, kContentWidth, parent)
{
    setObjectName(u"accessibilityRequiredDialog"_s);
    addText(u"You pressed the Quellor Text hotkey, but it can\u2019t read your selection yet."_s);
    m_card = new AccessibilityPermissionCard(state.accessibilityStatusProvider(),
                                             state.accessibilityServiceProvider(),
                                             &state.hotkeyAnswersProvider());
    addContent(m_card);
    addText(u"Once granted, press your hotkey again to transform text."_s, true);
    addAction(u"Close"_s, 0);

    AccessibilityStatusNotifier& status = state.accessibilityStatusProvider();
    connect(&status, &StateHolder::changed, this, [this, &status] {
        // The visibility check keeps a status change from accepting a dialog that isn't on screen.
        if (status.captureWorks() == true && isVisible())
            accept();
    });
}

QFuture<QVariant> showAccessibilityRequiredDialog(QWidget* window, StateContainer& state)
{
    auto* dialog = new AccessibilityRequiredDialog(state, window);
    return presentDialog(window, dialog, OutsideClick::closes).then([](int) { return QVariant(); });
}
