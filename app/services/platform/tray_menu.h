// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

#include <optional>

// The tray menu as data: what the status item shows for the current state.
struct TrayMenuEntry {
    enum class Kind { normal, checkbox, separator };
    QString key; // empty for separators
    QString label;
    Kind kind = Kind::normal;
    bool checked = false;
    friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

struct TrayMenuState {
    bool showUpdateItems = false;
    bool launchAtLoginSupported = false;
    bool launchAtLoginChecked = false;
    std::optional<QString> availableVersion;
};

QList<TrayMenuEntry> buildTrayMenu(const TrayMenuState& state);
QString trayTooltip(const TrayMenuState& state);
