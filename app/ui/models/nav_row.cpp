// SPDX-License-Identifier: MIT
#include "app/ui/models/nav_row.h"

#include <utility>

using namespace Qt::StringLiterals;

// Builds the sidebar's flat row list from the filtered transforms. A search gives transform rows
// alone; otherwise each non-empty group adds a header, followed by its members if its key is in
// the expanded set. Header rows leave `transform` unset, which is how isHeader() tells the two
// kinds apart.
NavRow NavRow::header(QString key, QString label, Icon icon, bool isAi, qsizetype count,
                      bool expanded)
{
    NavRow row;
    row.key = std::move(key);
    row.expanded = expanded;
    row.label = std::move(label);
    row.icon = icon;
    row.isAi = isAi;
    row.count = count;
    return row;
}

NavRow NavRow::forTransform(TransformDefinition transform)
{
    NavRow row;
    row.transform = std::move(transform);
    return row;
}

namespace {

void appendGroup(QList<NavRow>& rows, NavRow header, const QList<TransformDefinition>& members)
{
    // Read before the header is moved into the list.
    const bool expanded = header.expanded;
    rows.append(std::move(header));
    if (!expanded)
        return;
    for (const TransformDefinition& t : members)
        rows.append(NavRow::forTransform(t));
}

} // namespace

QList<NavRow> computeRows(const QList<TransformDefinition>& filtered, bool searching,
                          const QStringList& expandedSet, const QStringList& pinnedSet)
{
    QList<NavRow> rows;
    if (searching) {
        for (const TransformDefinition& t : filtered)
            rows.append(NavRow::forTransform(t));
        return rows;
    }

    // Pinned rows follow the order of `filtered`, not of `pinnedSet`, and pinned ids that are not
    // in `filtered` add nothing.
    QList<TransformDefinition> pinned;
    for (const TransformDefinition& t : filtered) {
        if (pinnedSet.contains(t.id))
            pinned.append(t);
    }
    if (!pinned.isEmpty()) {
        const QString key = NavRow::pinnedKey();
        appendGroup(rows,
                    NavRow::header(key, u"Pinned"_s, NavRow::Icon::pushPin, false, pinned.size(),
                                   expandedSet.contains(key)),
                    pinned);
    }

    // Two matches in one category, one of them pinned, give five rows with both groups expanded:
    // the Pinned header and its transform, then the category header and both transforms.
    // Collapsed, the headers still carry the counts 1 and 2.
    for (TransformCategory category : transform_category::all()) {
        QList<TransformDefinition> members;
        for (const TransformDefinition& t : filtered) {
            if (t.category == category)
                members.append(t);
        }
        if (members.isEmpty())
            continue;
        const QString key = transform_category::valueName(category);
        appendGroup(rows,
                    NavRow::header(key, transform_category::label(category), NavRow::Icon::none,
                                   transform_category::isAi(category), members.size(),
                                   expandedSet.contains(key)),
                    members);
    }
    return rows;
}
