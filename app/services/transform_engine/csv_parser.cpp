// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/csv_parser.h"

// Reads CSV text one record per call of next(), which returns false when there are no more. Fields
// without quotes are slices of the text, the others lie in m_buffer, which the next call
// overwrites, so use a record's fields before asking for another. A quoted field left open runs to
// the end of the text.
CsvReader::CsvReader(QStringView text)
    : m_text(text)
{
}

bool CsvReader::next()
{
    m_buffer.resize(0);
    m_spans.clear();
    m_fields.clear();
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;

    // A field is a slice of the text until a quote appears in it; from then on it is
    // copied into the buffer without its quotes.
    qsizetype fieldStart = m_pos;
    bool buffered = false;
    qsizetype bufferStart = 0;
    bool inQuotes = false;
    const auto endField = [&](qsizetype end) {
        if (buffered)
            m_spans.push_back({true, bufferStart, m_buffer.size() - bufferStart});
        else
            m_spans.push_back({false, fieldStart, end - fieldStart});
        buffered = false;
    };
    // Copies the part before the first quote; later quotes in the same field find it already
    // buffered. So ab"c,d" becomes abc,d.
    const auto toBuffer = [&](qsizetype upTo) {
        if (!buffered) {
            buffered = true;
            bufferStart = m_buffer.size();
            m_buffer.append(m_text.sliced(fieldStart, upTo - fieldStart));
        }
    };

    qsizetype i = m_pos;
    bool recordEnded = false;
    while (i < n && !recordEnded) {
        const QChar c = m_text[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote character.
                if (i + 1 < n && m_text[i + 1] == u'"') {
                    m_buffer.append(u'"');
                    i += 2;
                    continue;
                }
                inQuotes = false;
            } else {
                m_buffer.append(c);
            }
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            toBuffer(i);
            inQuotes = true;
            ++i;
            break;
        case u',':
            endField(i);
            ++i;
            fieldStart = i;
            break;
        case u'\n':
        case u'\r':
            endField(i);
            ++i;
            // "\r\n" counts as one line end; otherwise the "\n" would produce an extra empty
            // record.
            if (c == u'\r' && i < n && m_text[i] == u'\n')
                ++i;
            recordEnded = true;
            break;
        default:
            if (buffered)
                m_buffer.append(c);
            ++i;
            break;
        }
    }
    m_pos = i;
    if (!recordEnded) {
        // At the end of the text an empty field with nothing before it is no record.
        const qsizetype length = buffered ? m_buffer.size() - bufferStart : i - fieldStart;
        if (length == 0 && m_spans.empty())
            return false;
        endField(i);
    }

    // Views are made only now, because m_buffer can reallocate while it grows; until then the
    // spans hold offsets.
    m_fields.reserve(qsizetype(m_spans.size()));
    for (const Field& field : m_spans) {
        m_fields.append(field.buffered ? QStringView(m_buffer).sliced(field.start, field.length)
                                       : m_text.sliced(field.start, field.length));
    }
    return true;
}
