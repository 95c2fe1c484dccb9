// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

// The stored name and the display label of each value of an enumeration, in declaration
// order: one table instead of a switch per direction.
template <typename E>
struct EnumEntry {
    E value;
    const char16_t* name;
    const char16_t* label;
};

// Holds the entries by value and searches them linearly in both directions. If a value or name
// occurred twice, the first entry would win.
template <typename E, std::size_t N>
class EnumTable {
public:
    constexpr explicit EnumTable(std::array<EnumEntry<E>, N> entries)
        : m_entries(entries)
    {
    }

    // Keeps the order of the entries given to the constructor.
    QList<E> values() const
    {
        QList<E> values;
        for (const EnumEntry<E>& entry : m_entries)
            values.append(entry.value);
        return values;
    }

    // The value must have an entry in the table. The name is read up to its terminating zero.
    QString name(E value) const { return QString::fromUtf16(entry(value).name); }
    QString label(E value) const { return QString::fromUtf16(entry(value).label); }

    // The match is exact, including case; an unknown name gives nullopt, so stored text can be
    // checked here.
    std::optional<E> fromName(QStringView name) const
    {
        for (const EnumEntry<E>& entry : m_entries) {
            if (name == QStringView(entry.name))
                return entry.value;
        }
        return std::nullopt;
    }

private:
    const EnumEntry<E>& entry(E value) const
    {
        for (const EnumEntry<E>& entry : m_entries) {
            if (entry.value == value)
                return entry;
        }
        // Reaching this point is undefined behaviour, so a new enumerator needs its entry before
        // it is looked up.
        Q_UNREACHABLE();
        return m_entries.front();
    }

    std::array<EnumEntry<E>, N> m_entries;
};
