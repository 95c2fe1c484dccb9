// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

// A strict one-pass reader of UTF-8 JSON for the hot path of streamed answers: it walks
// an event's object and decodes only the members asked for, without building a
// document. Any deviation from the JSON grammar sets failed(); callers then fall back to
// the full parser, which reports the problem.
class JsonScanner {
public:
    explicit JsonScanner(QByteArrayView json)
        : m_p(json.data())
        , m_end(json.data() + json.size())
    {
    }

    bool failed() const { return m_failed; }
    // The next value's first character ('{', '[', '"', 'n', ...), or 0 at the end.
    char peek();
    // True when only white space is left.
    bool atEnd();

    bool beginObject();
    // The next member's raw key (escapes are not decoded; such keys match no name), or
    // false at the closing brace, which is consumed.
    bool nextMember(QByteArrayView& key);
    bool beginArray();
    // False at the closing bracket, which is consumed.
    bool nextElement();

    // Appends the decoded string to `out`.
    bool readString(QString& out);
    // A number as an integer (a fraction is cut off).
    bool readInteger(qint64& out);
    bool readNull();
    bool skipValue(int depth = 0);

private:
    bool fail();
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool scanString();
    bool expect(char c);
    bool skipNumber();
    bool skipLiteral(QByteArrayView literal);

    const char* m_p;
    const char* m_end;
    bool m_failed = false;
    bool m_first = true; // before the first member or element of the open container
};
