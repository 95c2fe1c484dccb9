// SPDX-License-Identifier: MIT
#include "app/ui/models/permission_card_content.h"

#include "app/ui/models/hotkey_answer_text.h"

using namespace Qt::StringLiterals;

// Turns the result of a desktop access check, plus the hotkey answers, into the texts and flags of
// the permission card. permissionCardContent picks the panel: checking before the first value,
// needs access when there is no value or capture does not work, granted otherwise. Once a value
// exists it collects findings in a fixed order, with gapAdvice wording each gap and the hotkey
// answer coming last. Both functions work from their arguments and keep nothing between calls.
QString gapAdvice(CaptureAccess::Gap gap)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a gap added without advice.
    switch (gap) {
    case CaptureAccess::Gap::noDisplay:
        return u"There is no X11 display, so the hotkey cannot work here. Log in to an X11 "
               u"session (or one with XWayland) and start Quellor Text there."_s;
    case CaptureAccess::Gap::noXTest:
        return u"The X server has no XTEST extension, so Quellor Text cannot press Ctrl+C and "
               u"Ctrl+V for you. Turn XTEST on in the X server's settings (remote and virtual "
               u"displays often leave it off), then log in again."_s;
    case CaptureAccess::Gap::waylandSession:
        return u"This is a Wayland session: the hotkey works only while an X11 app has the "
               u"focus, and results paste only into X11 apps. To use it with every app, pick "
               u"an X11 session (such as \u201cGNOME on Xorg\u201d) on the login screen."_s;
    case CaptureAccess::Gap::noXFixes:
        return u"The X server has no XFIXES extension, so Quellor Text checks the clipboard "
               u"every 20 ms to see the copy arrive: it works, a little slower. Turn XFIXES on "
               u"in the X server's settings for the quickest capture."_s;
    case CaptureAccess::Gap::noActiveWindowHint:
        return u"No window manager reports the active window (_NET_ACTIVE_WINDOW), so "
               u"results are pasted into whichever window has the focus. Run a window manager "
               u"that supports it (most desktops do) to always return to the window the text "
               u"came from."_s;
    case CaptureAccess::Gap::noGlobalShortcuts:
        return u"This desktop offers programs no global shortcuts, so Quellor Text cannot set "
               u"up its hotkey itself. In the desktop's keyboard settings, bind a shortcut to "
               u"the command \u201cquellor-text trigger\u201d: it does what the hotkey does."_s;
    case CaptureAccess::Gap::noPrimarySelection:
        return u"This desktop does not let Quellor Text read the text you highlight, so the "
               u"palette opens without it. Type or paste the text into the full window "
               u"instead."_s;
    case CaptureAccess::Gap::noPasteKeys:
        return u"This desktop offers no way to press Ctrl+V for Quellor Text, so results stay "
               u"on the clipboard: press Ctrl+V yourself after accepting one."_s;
    }
    // Reached when no case matches. Without it control would run off the end of a function that
    // must return a value.
    return {};
}

PermissionCardContent permissionCardContent(const AsyncValue<CaptureAccess>& status,
                                            const QList<HotkeyOutcome>& hotkeyAnswers)
{
    PermissionCardContent content;
    // A check of a known state keeps showing that state while it runs.
    if (status.isLoading() && !status.hasValue()) {
        content.panel = PermissionCardContent::Panel::checking;
        content.title = u"Checking desktop access…"_s;
        content.checking = true;
        return content;
    }
    // True here only while a known value is being checked again. The panel, texts and findings
    // then still come from that value, and just this flag tells that a check runs.
    content.checking = status.isLoading();
    // Neither loading nor a value: the check ended without an answer. There are no gaps to list,
    // so the findings stay empty, and hotkey answers are left out even when some were passed.
    if (!status.hasValue()) {
        content.panel = PermissionCardContent::Panel::needsAccess;
        content.title = u"Desktop access needed"_s;
        content.body = u"Lets the hotkey copy your selection and paste results back. Quellor "
                       u"Text could not ask the desktop what it offers; check again in a "
                       u"moment."_s;
        content.actionLabel = u"Check again"_s;
        return content;
    }
    // The branches above have returned for every status without a value, and this dereference
    // depends on that.
    const CaptureAccess& access = *status.value;
    // Findings are gathered before the panel is chosen, so a granted card lists its gaps as well.
    for (const CaptureAccess::Gap gap : access.blockingGaps())
        content.findings.append(gapAdvice(gap));
    for (const CaptureAccess::Gap gap : access.degradingGaps())
        content.findings.append(gapAdvice(gap));
    // A refusal extends the summary and changes the granted title, but it does not change the
    // panel, which hangs on captureWorks() alone.
    const bool refused = hotkey_answers::anyRefused(hotkeyAnswers);
    if (!hotkeyAnswers.isEmpty()) {
        QString answer = hotkey_answers::summary(hotkeyAnswers);
        if (refused) {
            // The leading space joins the advice to the summary, so a refusal stays one finding.
            answer += u" Choose another chord in Settings › Hotkeys, or bind \u201cquellor-text "
                      u"trigger\u201d to a key in the desktop's keyboard settings."_s;
        }
        content.findings.append(answer);
    }
    if (access.captureWorks()) {
        // The body and the action label stay empty on this path, and the card hides its body text
        // and button when they are empty.
        content.panel = PermissionCardContent::Panel::granted;
        content.title = refused ? u"Desktop access ready — capture and paste work here, but the "
                                  u"desktop did not bind every hotkey"_s
                                : u"Desktop access ready — the hotkey, capture and paste work "
                                  u"here"_s;
        return content;
    }
    content.panel = PermissionCardContent::Panel::needsAccess;
    content.title = u"Desktop access needed"_s;
    content.body = u"Lets the hotkey copy your selection and paste results back. Fix what is "
                   u"listed below, then choose Check again."_s;
    content.actionLabel = u"Check again"_s;
    return content;
}
