// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"

#include <QFuture>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>

class StateContainer;

enum class LaunchAtLoginChoice { enable, notNow, dontAskAgain };

// The actions the tray, the host's menu and the views share. Every dialog first brings up
// the full window (dialogs live in the one window) and is never open twice at a time.
class AppActions : public QObject {
    Q_OBJECT

public:
    enum class Dialog {
        preferences,
        updateCheck,
        onboarding,
        accessibilityRequired,
        launchAtLoginPrompt
    };
    // Shows a dialog and completes when it closes, with the dialog's answer if it has one.
    // `request` says what the caller asked for (the Settings page, as its value name).
    using DialogPresenter = std::function<QFuture<QVariant>(const QVariant& request)>;
    // Takes a request while the dialog is already open (Settings turns to the asked page).
    using DialogRetarget = std::function<void(const QVariant& request)>;
    using UrlOpener = std::function<bool(const QUrl&)>;

    // The maker's web site, under which the documentation and changelog pages live.
    static QUrl website();
    static QUrl documentationUrl();
    static QUrl changelogUrl();

    explicit AppActions(StateContainer& state, UrlOpener openUrl = {}, QObject* parent = nullptr);

    // The screens that own the dialogs register them here.
    void setDialogPresenter(Dialog dialog, DialogPresenter presenter, DialogRetarget retarget = {});

    // Opens Settings on that page; when Settings is open already, it turns to the page.
    QFuture<void> openPreferences(PreferencesCategory initial = PreferencesCategory::general);
    QFuture<void> checkForUpdates();
    QFuture<void> showOnboarding();
    QFuture<void> showAccessibilityRequired();
    QFuture<std::optional<LaunchAtLoginChoice>> showLaunchAtLoginPrompt();
    QFuture<void> showAbout();
    void openDocumentation();
    void openChangelog();

    void ensureFullWindowVisible();
    bool isDialogOpen(Dialog dialog) const;
    // Whether this build has that dialog.
    bool hasDialog(Dialog dialog) const;

private:
    QFuture<QVariant> showDialog(Dialog dialog, const QVariant& request = {});
    void openUrl(const QUrl& url);

    StateContainer& m_state;
    UrlOpener m_openUrl;
    std::map<Dialog, DialogPresenter> m_presenters;
    std::map<Dialog, DialogRetarget> m_retargets;
    std::map<Dialog, bool> m_open;
};
