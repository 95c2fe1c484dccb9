// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Incremental Server-Sent Events decoding: bytes go in as they arrive (split anywhere),
// complete events come out. Blank lines end events; "\r\n", "\n" and "\r" all end lines;
// lines starting with ":" are comments; "event:" names the event; several "data:" lines
// join with "\n"; one space after the colon is dropped. An event that arrives whole
// inside one feed is handed over without being copied.
class SseParser {
public:
    // An event or line this large is not an answer a chat model gives; it ends the stream
    // instead of growing memory without bound.
    static constexpr qsizetype kMaxEventBytes = 64 * 1024 * 1024;

    struct Event {
        QString name;
        QByteArray data;
    };

    // Views valid only during the call.
    using Sink = std::function<void(QByteArrayView name, QByteArrayView data)>;

    // Calls `sink` for each event these bytes complete; stops early when it returns
    // after `stop` was set (the stream ended).
    void feed(QByteArrayView bytes, const Sink& sink, const bool* stop = nullptr);
    // The events completed by these bytes.
    QList<Event> feed(QByteArrayView bytes);
    // An event left open when the stream ended (some servers omit the final blank line).
    std::optional<Event> finish();
    // Set once an event went past kMaxEventBytes; nothing more is parsed.
    bool overflowed() const { return m_overflowed; }

private:
    // `stable`: the line lies in the caller's bytes, not in the pending buffer.
    void line(QByteArrayView text, bool stable, const Sink& sink);

    QByteArray m_pending; // an incomplete line
    bool m_afterCr = false;
    QByteArray m_name;
    QByteArray m_data;
    QByteArrayView m_dataView; // the data when it is one line inside the current feed
    bool m_dataInView = false;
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
