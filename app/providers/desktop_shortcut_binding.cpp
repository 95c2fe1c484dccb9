// SPDX-License-Identifier: MIT
#include "app/providers/desktop_shortcut_binding.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/transform_hotkeys_notifier.h"

#include <QDebug>

#include <algorithm>

// Compares the hotkeys the settings ask for with those the desktop holds, and binds again when
// they differ. wanted() works the list out afresh from the two notifiers, and rows(),
// configLines() and bind() start from it. A change in either notifier runs follow(), which binds
// only when something of ours is bound already. Apart from that, startCheck() and takePress() move
// m_check from waiting to works, unless the single-shot timer gets there first and sets timedOut.
DesktopShortcutBinding::DesktopShortcutBinding(DesktopShortcuts& desktop,
                                               AppSettingsNotifier& settings,
                                               TransformHotkeysNotifier& transformHotkeys,
                                               QObject* parent)
    : QObject(parent)
    , m_desktop(desktop)
    , m_settings(settings)
    , m_transformHotkeys(transformHotkeys)
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        m_check = Check::timedOut;
        emit changed();
    });
    connect(&m_settings, &StateHolder::changed, this, &DesktopShortcutBinding::follow);
    connect(&m_transformHotkeys, &StateHolder::changed, this, &DesktopShortcutBinding::follow);
}

QList<DesktopShortcut> DesktopShortcutBinding::wanted() const
{
    return desktopShortcutsFor(m_settings.value().hotkey, m_transformHotkeys.value());
}

QList<DesktopShortcutBinding::Row> DesktopShortcutBinding::rows() const
{
    const QList<std::pair<QString, QString>> bound = m_desktop.bound();
    QList<Row> rows;
    for (const DesktopShortcut& shortcut : wanted()) {
        const QString chord = m_desktop.chordText(shortcut.chord);
        // Id and chord text must both match, so a hotkey still bound with its old chord gives
        // false, which makes follow() bind again.
        rows.append({shortcut, chord, bound.contains(std::pair{shortcut.id, chord})});
    }
    return rows;
}

bool DesktopShortcutBinding::isBound() const
{
    return !m_desktop.bound().isEmpty();
}

QStringList DesktopShortcutBinding::configLines() const
{
    return m_desktop.configLines(wanted());
}

std::optional<QString> DesktopShortcutBinding::bind()
{
    // Overwritten on success too, so an earlier error does not linger in lastError().
    m_error = m_desktop.bind(wanted());
    if (m_error)
        qWarning().noquote() << "[Quellor Text] Could not add the hotkeys to the desktop's "
                                "shortcuts:"
                             << *m_error;
    emit changed();
    return m_error;
}

std::optional<QString> DesktopShortcutBinding::unbind()
{
    m_error = m_desktop.unbind();
    emit changed();
    return m_error;
}

void DesktopShortcutBinding::follow()
{
    // Only what the user agreed to: once ours are bound, they follow the settings.
    if (m_desktop.canBind() && isBound()) {
        const QList<Row> now = rows();
        // The count finds hotkeys that were removed from the settings: with two bound and one
        // wanted, the one row matches, but 2 is not 1. With none wanted, all_of is true on the
        // empty list and the count alone decides.
        const bool inStep =
            std::all_of(now.begin(), now.end(), [](const Row& r) { return r.bound; }) &&
            qsizetype(m_desktop.bound().size()) == now.size();
        // bind() emits changed() itself, so each branch signals once.
        if (!inStep)
            bind();
        else
            emit changed();
        return;
    }
    emit changed();
}

void DesktopShortcutBinding::startCheck(int timeoutMs)
{
    m_check = Check::waiting;
    // Starting a running timer restarts it, so a second check gets its full time.
    m_checkTimer.start(timeoutMs);
    emit changed();
}

bool DesktopShortcutBinding::takePress()
{
    // A press after the timeout, or with no check started, is left to the caller as an ordinary
    // one.
    if (m_check != Check::waiting)
        return false;
    m_checkTimer.stop();
    m_check = Check::works;
    emit changed();
    return true;
}
