// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace text {

// Appends to a QString through a raw pointer, with one capacity check per write instead
// of QString's per-call bookkeeping; the hot loops of the transforms write millions of
// single code units. The string gets its final size when the writer is destroyed.
class Utf16Writer {
public:
    Utf16Writer(QString& out, qsizetype expected)
        : m_out(out)
        , m_size(out.size())
    {
        // Growing through resize() alone rounds the block up to a power of two: a result
        // of 9 M units would take 32 MB, which glibc maps afresh (and faults in page by
        // page) every time instead of reusing freed heap. Sizes are reserved exactly.
        const qsizetype needed = m_size + std::max<qsizetype>(expected, 16);
        if (m_out.capacity() < needed)
            m_out.reserve(std::max(needed, m_out.capacity() + m_out.capacity() / 2));
        m_out.resize(needed);
        refresh();
    }

    ~Utf16Writer() { m_out.resize(m_size); }

    Utf16Writer(const Utf16Writer&) = delete;
    Utf16Writer& operator=(const Utf16Writer&) = delete;

    void ensure(qsizetype extra)
    {
        if (m_size + extra > m_capacity) {
            const qsizetype grown = std::max(m_capacity + m_capacity / 2, m_size + extra);
            m_out.reserve(grown);
            m_out.resize(grown);
            refresh();
        }
    }

    void put(char16_t c)
    {
        ensure(1);
        m_data[m_size++] = c;
    }

    // For a caller that has called ensure() for the whole run.
    void putUnchecked(char16_t c) { m_data[m_size++] = c; }

    void put(QStringView s)
    {
        if (s.isEmpty())
            return; // an empty view may have no data at all
        ensure(s.size());
        std::memcpy(m_data + m_size, s.utf16(), size_t(s.size()) * sizeof(char16_t));
        m_size += s.size();
    }

    qsizetype size() const { return m_size; }

private:
    void refresh()
    {
        m_data = reinterpret_cast<char16_t*>(m_out.data());
        m_capacity = m_out.size();
    }

    QString& m_out;
    char16_t* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace text
