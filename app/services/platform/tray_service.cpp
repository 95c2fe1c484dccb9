// SPDX-License-Identifier: MIT
#include "app/services/platform/tray_service.h"

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

// Keeps a tray icon, its tooltip and its menu in step with one stored state, and sends clicks to
// the supplied handlers. The icon exists only between init() and dispose(); state changes outside
// that span still update the state and rebuild the menu, without an icon to attach it to. A change
// replaces the whole menu instead of editing entries, and menu clicks come back through the event
// loop by key.
TrayService::TrayService(TrayHandlers handlers, bool showUpdateItems, bool launchAtLoginSupported,
                         bool launchAtLoginChecked, QObject* parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
    , m_state{showUpdateItems, launchAtLoginSupported, launchAtLoginChecked, std::nullopt}
{
}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and unique_ptr
// needs the full types to delete them.
TrayService::~TrayService() = default;

void TrayService::init()
{
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A plain click opens the window; the context menu opens by itself.
                if (reason == QSystemTrayIcon::Trigger && m_handlers.onOpen)
                    m_handlers.onOpen();
            });
    // The tray takes the image itself (StatusNotifierItem sends its pixels): no copy on disk,
    // where another user could own or replace the file.
    const QIcon trayIcon(u":/assets/tray_icon.png"_s);
    if (trayIcon.isNull())
        qWarning().noquote() << "[Quellor Text] The tray icon is missing from the program; the "
                                "system tray may show no icon.";
    m_icon->setIcon(trayIcon);
    m_icon->setToolTip(trayTooltip(m_state));
    // Runs after the icon is created, since setMenu() attaches the menu only to an existing icon.
    setMenu();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qInfo().noquote() << "[Quellor Text] No system tray is running; the icon appears when "
                             "one starts. The hotkey works without it, and starting Quellor "
                             "Text again opens its window.";
    }
    m_icon->show();
}

void TrayService::setMenu()
{
    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuEntry& entry : buildTrayMenu(m_state)) {
        if (entry.kind == TrayMenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.label);
        // activate() finds the checkbox action again by this name.
        action->setObjectName(entry.key);
        if (entry.kind == TrayMenuEntry::Kind::checkbox) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        const QString key = entry.key;
        // Queued: a handler may rebuild the menu, which deletes this action.
        connect(
            action, &QAction::triggered, this, [this, key] { activate(key); },
            Qt::QueuedConnection);
    }
    // The icon does not own its menu. It gets the new one before the assignment below deletes the
    // old, so it is not left pointing at a deleted menu.
    if (m_icon)
        m_icon->setContextMenu(menu.get());
    m_menu = std::move(menu);
    ++m_menuBuilds;
}

// An unknown key or an empty handler does nothing.
void TrayService::activate(const QString& key)
{
    auto call = [](const std::function<void()>& handler) {
        if (handler)
            handler();
    };
    if (key == u"update_available")
        call(m_handlers.onUpdateAvailable);
    else if (key == u"open")
        call(m_handlers.onOpen);
    else if (key == u"settings")
        call(m_handlers.onSettings);
    else if (key == u"check_updates")
        call(m_handlers.onCheckForUpdates);
    else if (key == u"launch_at_login") {
        // The wanted value comes from the stored state, not from the action, which Qt has already
        // toggled. With false stored, the handler gets true and the mark goes back to unchecked
        // until setLaunchAtLoginChecked(true) arrives. If the handler relays that at once, the
        // lookup below finds the rebuilt menu's action and the mark stays set.
        if (m_handlers.onLaunchAtLoginChanged)
            m_handlers.onLaunchAtLoginChanged(!m_state.launchAtLoginChecked);
        // The mark follows the real state, relayed later; undo the toggle Qt made.
        if (m_menu) {
            if (auto* action = m_menu->findChild<QAction*>(key))
                action->setChecked(m_state.launchAtLoginChecked);
        }
    } else if (key == u"docs")
        call(m_handlers.onDocumentation);
    else if (key == u"welcome")
        call(m_handlers.onWelcome);
    else if (key == u"about")
        call(m_handlers.onAbout);
    else if (key == u"quit")
        call(m_handlers.onQuit);
}

void TrayService::setAvailableUpdate(const std::optional<QString>& version)
{
    // An unchanged version returns early, which spares a rebuild; an empty one after a known
    // version removes the update entry and resets the tooltip.
    if (!m_state.showUpdateItems || version == m_state.availableVersion)
        return;
    m_state.availableVersion = version;
    if (m_icon)
        m_icon->setToolTip(trayTooltip(m_state));
    setMenu();
}

void TrayService::setLaunchAtLoginChecked(bool checked)
{
    if (!m_state.launchAtLoginSupported || checked == m_state.launchAtLoginChecked)
        return;
    m_state.launchAtLoginChecked = checked;
    setMenu();
}

// The menu and the state stay; only the icon goes, and a second call does nothing.
void TrayService::dispose()
{
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
}
