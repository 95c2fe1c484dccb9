// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <optional>

// The pages of the Settings window, in sidebar order. Exchanged by value name (the
// command line, the running copy's socket, the menu channel).
enum class PreferencesCategory { general, ai, transforms, hotkeys, usage };
Q_DECLARE_METATYPE(PreferencesCategory)

namespace preferences_category {

const QList<PreferencesCategory>& all();
// "general", "ai", "transforms", "hotkeys", "usage".
QString valueName(PreferencesCategory category);
// The sidebar label and page title: "General", "AI Models", ...
QString label(PreferencesCategory category);
std::optional<PreferencesCategory> fromValueName(QStringView name);

} // namespace preferences_category
