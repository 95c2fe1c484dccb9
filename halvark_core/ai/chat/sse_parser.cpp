// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/sse_parser.h"

#include <cstring>

// Cuts a byte stream into lines, and for SSE into events, however the bytes were split. feed()
// hands each whole line to line(), which gathers name and data and calls the sink at a blank line;
// an unfinished line waits in m_pending. A single data line may stay a view into the caller's
// bytes, but only until feed() returns. finish() comes after the last feed and closes what is
// still open. LineSplitter does the same for plain lines, and in both classes an overflow is
// permanent.
void SseParser::feed(QByteArrayView bytes, const Sink& sink, const bool* stop)
{
    if (m_overflowed || bytes.isEmpty())
        return;
    const char* const begin = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    if (m_afterCr && size > 0 && begin[0] == '\n') {
        // The "\n" of a "\r\n" split across two feeds.
        start = 1;
    }
    m_afterCr = false;
    while (start < size && !(stop && *stop)) {
        // The next line end, found a machine word at a time.
        const char* at = begin + start;
        const qsizetype rest = size - start;
        const char* lf = static_cast<const char*>(std::memchr(at, '\n', size_t(rest)));
        const qsizetype lfAt = lf ? lf - begin : size;
        // Looking for "\r" only before the "\n" avoids scanning the whole rest again for each
        // line. In "a\r\nb" the "\n" is at 2 and the "\r" at 1, so the line ends at 1.
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', size_t(lfAt - start)));
        const qsizetype end = cr ? cr - begin : lfAt;
        if (end == size)
            break; // no line end in what is left
        if (m_pending.isEmpty()) {
            line(bytes.sliced(start, end - start), true, sink);
        } else {
            m_pending.append(bytes.sliced(start, end - start));
            line(m_pending, false, sink);
            m_pending.clear();
        }
        start = end + 1;
        // A "\r" as the last byte already ends the line. Without m_afterCr, a "\n" opening the
        // next feed would count as a blank line and end the event early.
        if (begin[end] == '\r') {
            if (start < size && begin[start] == '\n')
                ++start;
            else if (start == size)
                m_afterCr = true;
        }
    }
    if (start < size && !(stop && *stop))
        m_pending.append(bytes.sliced(start));
    // What is kept past this call must not point into the caller's bytes.
    if (m_dataInView) {
        m_data = m_dataView.toByteArray();
        m_dataInView = false;
    }
    // Counts only what is carried over to the next feed: the unfinished line plus the open event's
    // data.
    if (m_pending.size() + m_data.size() > kMaxEventBytes) {
        m_overflowed = true;
        m_pending = QByteArray();
        m_data = QByteArray();
    }
}

QList<SseParser::Event> SseParser::feed(QByteArrayView bytes)
{
    QList<Event> out;
    feed(bytes, [&out](QByteArrayView name, QByteArrayView data) {
        out.append({QString::fromUtf8(name), data.toByteArray()});
    });
    return out;
}

void SseParser::line(QByteArrayView text, bool stable, const Sink& sink)
{
    if (text.isEmpty()) {
        // The sink runs before the reset because its views point into m_name and m_data. An event
        // with a name but no data is delivered too.
        if (m_hasData || !m_name.isEmpty())
            sink(m_name, m_dataInView ? m_dataView : QByteArrayView(m_data));
        m_name.clear();
        m_data.clear();
        m_dataInView = false;
        m_hasData = false;
        return;
    }
    if (text.front() == ':')
        return; // a comment, such as a keep-alive
    const qsizetype colon = text.indexOf(':');
    const QByteArrayView field = colon < 0 ? text : text.first(colon);
    QByteArrayView value = colon < 0 ? QByteArrayView() : text.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "event") {
        m_name = value.toByteArray();
    } else if (field == "data") {
        if (!m_hasData && stable) {
            m_dataView = value;
            m_dataInView = true;
        } else {
            if (m_dataInView) {
                m_data = m_dataView.toByteArray();
                m_dataInView = false;
            }
            // Tests the flag, not the buffer, so an empty first line still counts: "data:" then
            // "data: x" gives "\nx".
            if (m_hasData)
                m_data.append('\n');
            m_data.append(value);
        }
        m_hasData = true;
    }
}

std::optional<SseParser::Event> SseParser::finish()
{
    if (m_overflowed)
        return std::nullopt;
    std::optional<Event> last;
    const Sink keep = [&last](QByteArrayView name, QByteArrayView data) {
        last = Event{QString::fromUtf8(name), data.toByteArray()};
    };
    if (!m_pending.isEmpty()) {
        line(m_pending, false, keep);
        m_pending.clear();
    }
    // Acts as the missing blank line. The pending line is not empty and so cannot deliver an event
    // itself, which leaves at most one for `last`.
    line(QByteArrayView(), false, keep);
    return last;
}

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    qsizetype start = 0;
    for (qsizetype lf = bytes.indexOf('\n'); lf >= 0; lf = bytes.indexOf('\n', start)) {
        m_pending.append(bytes.sliced(start, lf - start));
        // Checked after joining, since the "\r" may have come with an earlier feed.
        if (m_pending.endsWith('\r'))
            m_pending.chop(1);
        if (!m_pending.trimmed().isEmpty())
            lines.append(m_pending);
        m_pending.clear();
        start = lf + 1;
    }
    m_pending.append(bytes.sliced(start));
    if (m_pending.size() > SseParser::kMaxEventBytes) {
        m_overflowed = true;
        m_pending = QByteArray();
    }
    return lines;
}

QByteArray LineSplitter::finish()
{
    QByteArray rest = m_pending.trimmed();
    m_pending.clear();
    return rest;
}
