// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"
#include "app/ui/preferences/hotkey_dialogs.h"
#include "app/ui/preferences/preferences_dialog.h"
#include "app/ui/preferences/reference_file_views.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class AppModeNotifier;
class StateContainer;

// What the Settings pages are built from.
class DesktopShortcutBinding;

struct PreferencesServices {
    StateContainer* state = nullptr;
    // Whether a chord can be grabbed now (the hotkey service's probe).
    ChordProbe probeHotkey;
    ReferenceFilePicker pickFile = pickReferenceFile;
    // Whether updates come from us; package builds leave the Updates section out.
    bool directUpdates = false;
    // The General page's permission card; a plain capture status card when none is given.
    std::function<QWidget*()> permissionCard;
    // The desktop's own shortcuts for the hotkeys, where offered.
    DesktopShortcutBinding* shortcutBinding = nullptr;
};

// The five pages, in sidebar order: General, AI Models, Transforms, Hotkeys, Usage.
std::vector<PreferencesDialog::Page> makePreferencesPages(const PreferencesServices& services);

// Shows the Settings window for the application actions: made on the first opening, shown
// again on later ones, on the page asked for. The palette taking over the window closes it.
class PreferencesPresenter : public QObject {
    Q_OBJECT

public:
    using PageFactory = std::function<std::vector<PreferencesDialog::Page>()>;

    PreferencesPresenter(QWidget* host, AppModeNotifier& mode, PageFactory pages,
                         QObject* parent = nullptr);
    ~PreferencesPresenter() override;

    // Opens on the page named by `request` (a PreferencesCategory value name; General for
    // anything else) and completes when the window closes.
    QFuture<QVariant> present(const QVariant& request);
    // Turns the open window to the asked page.
    void retarget(const QVariant& request);

    // Made on first use.
    PreferencesDialog* dialog();
    bool isOpen() const;

signals:
    // The window is on screen with its page (for the trace and the benchmark).
    void shown(PreferencesCategory category);

private:
    static PreferencesCategory categoryOf(const QVariant& request);

    QWidget* m_host;
    AppModeNotifier& m_mode;
    PageFactory m_pages;
    QPointer<PreferencesDialog> m_dialog;
};
