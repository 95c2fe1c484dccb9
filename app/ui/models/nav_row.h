// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the full window's sidebar: a group header or a transform.
struct NavRow {
    enum class Icon { none, pushPin };

    // Headers: "pinned" or the category's value name, the names kept in the expanded set.
    QString key;
    bool expanded = false;
    QString label;
    Icon icon = Icon::none;
    bool isAi = false;
    qsizetype count = 0;
    std::optional<TransformDefinition> transform;

    // The key of the Pinned group.
    static QString pinnedKey() { return QStringLiteral("pinned"); }

    bool isHeader() const { return !transform.has_value(); }

    static NavRow header(QString key, QString label, Icon icon, bool isAi, qsizetype count,
                         bool expanded);
    static NavRow forTransform(TransformDefinition transform);
};

// While searching: the ranked matches alone. Otherwise the Pinned group, then one group
// per category that has matches, in category order; an expanded group lists its
// transforms, so a pinned transform appears in both its groups.
QList<NavRow> computeRows(const QList<TransformDefinition>& filtered, bool searching,
                          const QStringList& expandedSet, const QStringList& pinnedSet);
