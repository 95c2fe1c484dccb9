#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Incremental Server-Sent Events decoding: bytes go in as they arrive (split anywhere),
// complete events come out. Blank lines end events; "\r\n", "\n" and "\r" all end lines;
// lines starting with ":" are comments; "event:" names the event; several "data:" lines
// join with "\n"; one space after the colon is dropped.
class SseParser {
public:
    // An event or line this large is not an answer a chat model gives; it ends the stream
    // instead of growing memory without bound.
    static constexpr qsizetype kMaxEventBytes = 64 * 1024 * 1024;

    struct Event {
        QString name;
        QByteArray data;
    };

    // The events completed by these bytes.
    QList<Event> feed(QByteArrayView bytes);
    // An event left open when the stream ended (some servers omit the final blank line).
    std::optional<Event> finish();
    // Set once an event went past kMaxEventBytes; nothing more is parsed.
    bool overflowed() const { return m_overflowed; }

private:
    void line(QByteArrayView text, QList<Event>& out);

    QByteArray m_pending; // an incomplete line
    bool m_afterCr = false;
    QString m_name;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_overflowed = false;
};

// Newline-delimited JSON: complete lines out, however the bytes were split.
class LineSplitter {
public:
    QList<QByteArray> feed(QByteArrayView bytes);
    QByteArray finish();
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};
