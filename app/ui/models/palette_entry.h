// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One line of the palette list: a section header or a transform row.
struct PaletteEntry {
    enum class Kind { header, transform };

    Kind kind = Kind::transform;
    // Headers: the section's title as written ("Pinned", "All transforms").
    QString header;
    // Transform rows: the index into the palette's transforms.
    qsizetype index = -1;
    bool inPinnedSection = false;

    static PaletteEntry makeHeader(QString title) { return {Kind::header, title, -1, false}; }
    static PaletteEntry makeRow(qsizetype index, bool pinned)
    {
        return {Kind::transform, {}, index, pinned};
    }
    bool isHeader() const { return kind == Kind::header; }

    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
