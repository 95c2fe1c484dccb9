// SPDX-License-Identifier: MIT
#include "app/services/platform/app_actions.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/providers/state_container.h"
#include "app/services/platform/desktop_facilities.h"
#include "app/services/platform/window_service.h"

#include <QDebug>
#include <QPromise>

using namespace Qt::StringLiterals;

namespace {

// Carries out the application's window, dialog and link actions. Dialogs are shown by presenters
// that setDialogPresenter() must register first, and showDialog() is their common path. The future
// of a presenter stands for the time its dialog is open: when it finishes or fails, the open flag
// is cleared and the outcome goes on to the caller. Links are resolved against website() and
// handed to the injected opener.
QString dialogName(AppActions::Dialog dialog)
{
    switch (dialog) {
    case AppActions::Dialog::preferences:
        return u"preferences"_s;
    case AppActions::Dialog::updateCheck:
        return u"update check"_s;
    case AppActions::Dialog::onboarding:
        return u"welcome"_s;
    case AppActions::Dialog::accessibilityRequired:
        return u"accessibility"_s;
    case AppActions::Dialog::launchAtLoginPrompt:
        return u"launch-at-login"_s;
    }
    return {};
}

QFuture<QVariant> readyVariant(const QVariant& value = {})
{
    QPromise<QVariant> promise;
    promise.start();
    promise.addResult(value);
    // Without this the promise's destructor would cancel the future, and a then() attached to it
    // would not run.
    promise.finish();
    return promise.future();
}

} // namespace

QUrl AppActions::website()
{
    // QUELLOR_WEBSITE lets a packager or a test point the links elsewhere.
    const QByteArray overridden = qgetenv("QUELLOR_WEBSITE");
    // An unset and an empty variable both read as empty, so either one gives the built-in address.
    return QUrl(overridden.isEmpty() ? u"https://quellor.app"_s : QString::fromUtf8(overridden));
}

QUrl AppActions::documentationUrl()
{
    // The leading slash replaces the whole path: a base that ends in /app gives
    // /quellor-text/docs/ on the same host, not /app/quellor-text/docs/.
    return website().resolved(QUrl(u"/quellor-text/docs/"_s));
}

QUrl AppActions::changelogUrl()
{
    return website().resolved(QUrl(u"/quellor-text/changelog/"_s));
}

AppActions::AppActions(StateContainer& state, UrlOpener openUrl, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_openUrl(std::move(openUrl))
{
}

void AppActions::setDialogPresenter(Dialog dialog, DialogPresenter presenter,
                                    DialogRetarget retarget)
{
    m_presenters[dialog] = std::move(presenter);
    // May be empty; a new request for an open dialog is then ignored.
    m_retargets[dialog] = std::move(retarget);
}

bool AppActions::isDialogOpen(Dialog dialog) const
{
    const auto found = m_open.find(dialog);
    // A dialog that was never shown has no entry and counts as closed.
    return found != m_open.end() && found->second;
}

bool AppActions::hasDialog(Dialog dialog) const
{
    const auto found = m_presenters.find(dialog);
    // An empty presenter counts as no dialog, the same test that showDialog() makes.
    return found != m_presenters.end() && found->second;
}

void AppActions::ensureFullWindowVisible()
{
    AppModeNotifier& mode = m_state.appModeProvider();
    WindowService& window = m_state.windowServiceProvider();
    // The mode and the window's layout are separate states, so a mismatch in either one leads to
    // the full switch.
    if (mode.value() != AppMode::fullWindow || window.isPaletteLayout()) {
        window.showFullWindow();
        mode.replace(AppMode::fullWindow);
    } else {
        // Already in its full form: just bring it up.
        window.bringToFront();
    }
}

QFuture<QVariant> AppActions::showDialog(Dialog dialog, const QVariant& request)
{
    // Comes first, so the window is raised even when the dialog is already open or has no
    // presenter.
    ensureFullWindowVisible();
    if (isDialogOpen(dialog)) {
        // Never a second copy; an open one may still follow the new request.
        if (const auto retarget = m_retargets.find(dialog);
            retarget != m_retargets.end() && retarget->second && request.isValid())
            retarget->second(request);
        // The second caller gets an invalid variant at once, not the answer of the open dialog.
        return readyVariant();
    }
    const auto presenter = m_presenters.find(dialog);
    if (presenter == m_presenters.end() || !presenter->second) {
        qInfo().noquote() << u"[Quellor Text] The %1 dialog is not part of this build."_s.arg(
            dialogName(dialog));
        return readyVariant();
    }
    // Set before the presenter runs, so a request that arrives while it is still running finds the
    // dialog open.
    m_open[dialog] = true;
    QFuture<QVariant> shown;
    try {
        shown = presenter->second(request);
    } catch (...) {
        // A presenter that throws here has returned no future, so the continuations below would
        // never clear the flag.
        m_open[dialog] = false;
        throw;
    }
    return shown
        .then(this,
              [this, dialog](const QVariant& answer) {
                  m_open[dialog] = false;
                  return answer;
              })
        .onFailed(this, [this, dialog]() -> QVariant {
            m_open[dialog] = false;
            throw;
        });
}

QFuture<void> AppActions::openPreferences(PreferencesCategory initial)
{
    return showDialog(Dialog::preferences, preferences_category::valueName(initial))
        .then(this, [](const QVariant&) {});
}

QFuture<void> AppActions::checkForUpdates()
{
    return showDialog(Dialog::updateCheck).then(this, [](const QVariant&) {});
}

QFuture<void> AppActions::showOnboarding()
{
    // Only a welcome that was really shown (not already open, and part of this build)
    // counts as seen.
    const bool alreadyOpen = isDialogOpen(Dialog::onboarding) || !hasDialog(Dialog::onboarding);
    // Captures a value taken before showDialog(), which sets the open flag itself; a later check
    // could not tell whether this call opened the welcome.
    auto markCompleted = [this, alreadyOpen] {
        if (!alreadyOpen)
            m_state.appSettingsProvider().setOnboardingCompleted();
    };
    return showDialog(Dialog::onboarding)
        .then(this, [markCompleted](const QVariant&) { markCompleted(); })
        .onFailed(this, [markCompleted] {
            // A welcome whose future fails is marked as well, and the error still reaches the
            // caller.
            markCompleted();
            throw;
        });
}

QFuture<void> AppActions::showAccessibilityRequired()
{
    return showDialog(Dialog::accessibilityRequired).then(this, [](const QVariant&) {});
}

QFuture<std::optional<LaunchAtLoginChoice>> AppActions::showLaunchAtLoginPrompt()
{
    return showDialog(Dialog::launchAtLoginPrompt)
        .then(this, [](const QVariant& answer) -> std::optional<LaunchAtLoginChoice> {
            // showDialog() answers with an invalid variant when it opened nothing; toInt() would
            // turn that into 0 and so into a choice the user never made.
            if (answer.typeId() != QMetaType::Int)
                return std::nullopt;
            return LaunchAtLoginChoice(answer.toInt());
        });
}

QFuture<void> AppActions::showAbout()
{
    // The host shows this panel, so the full window is not raised, and a channel failure stays in
    // the returned future.
    return m_state.desktopFacilitiesProvider()
        .channels.menu->invokeMethod(u"showAboutPanel"_s)
        .then(this, [](const QVariant&) {});
}

void AppActions::openDocumentation()
{
    openUrl(documentationUrl());
}

void AppActions::openChangelog()
{
    openUrl(changelogUrl());
}

void AppActions::openUrl(const QUrl& url)
{
    // Without an opener the call does nothing; only an opener that reports false is logged.
    if (!url.isValid() || !m_openUrl)
        return;
    if (!m_openUrl(url))
        qInfo().noquote() << u"[Quellor Text] Could not open %1"_s.arg(url.toDisplayString());
}
