// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Launch at login through an XDG autostart entry: the desktop starts every entry in
// $XDG_CONFIG_HOME/autostart at login. Our entry passes --launched-at-login.
class XdgAutostart {
public:
    explicit XdgAutostart(QString entryPath = defaultEntryPath(), QString executable = {});

    // $XDG_CONFIG_HOME/autostart/quellor-text.desktop
    static QString defaultEntryPath();

    const QString& entryPath() const { return m_entryPath; }
    // The entry exists and is not switched off (Hidden=true or an autostart-enabled=false).
    bool isEnabled() const;
    // Writes or removes the entry; the reason when that failed.
    std::optional<QString> setEnabled(bool enabled) const;

    // The entry's text for this executable.
    QString entryText() const;
    // The Exec value: the path quoted as the desktop entry rules ask when it needs to be.
    static QString execLine(const QString& executable);

private:
    QString m_entryPath;
    QString m_executable;
};
