#include "halvark_core/ai/chat/sse_parser.h"

QList<SseParser::Event> SseParser::feed(QByteArrayView bytes)
{
    QList<Event> out;
    if (m_overflowed)
        return out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\n' && m_afterCr && i == start && m_pending.isEmpty()) {
            // The "\n" of a "\r\n" split across two feeds.
            m_afterCr = false;
            start = i + 1;
            continue;
        }
        m_pending.append(bytes.sliced(start, i - start));
        line(m_pending, out);
        m_pending.clear();
        m_afterCr = c == '\r';
        if (m_afterCr && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            m_afterCr = false;
        }
        start = i + 1;
    }
    if (start < bytes.size()) {
        m_pending.append(bytes.sliced(start));
        m_afterCr = false;
    }
    if (m_pending.size() + m_data.size() > kMaxEventBytes) {
        m_overflowed = true;
        m_pending = QByteArray();
        m_data = QByteArray();
    }
    return out;
}

void SseParser::line(QByteArrayView text, QList<Event>& out)
{
    if (text.isEmpty()) {
        if (m_hasData || !m_name.isEmpty())
            out.append({m_name, m_data});
        m_name.clear();
        m_data.clear();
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
        m_name = QString::fromUtf8(value);
    } else if (field == "data") {
        if (m_hasData)
            m_data.append('\n');
        m_data.append(value);
        m_hasData = true;
    }
}

std::optional<SseParser::Event> SseParser::finish()
{
    QList<Event> out;
    if (m_overflowed)
        return std::nullopt;
    if (!m_pending.isEmpty()) {
        line(m_pending, out);
        m_pending.clear();
    }
    line(QByteArrayView(), out);
    if (out.isEmpty())
        return std::nullopt;
    return out.front();
}

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    qsizetype start = 0;
    for (qsizetype lf = bytes.indexOf('\n'); lf >= 0; lf = bytes.indexOf('\n', start)) {
        m_pending.append(bytes.sliced(start, lf - start));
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
