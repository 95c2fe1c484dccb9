// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// Reads CSV text record by record. Quotes may open anywhere in a field; inside them two
// quotes stand for one and commas and line breaks are literal. LF, CR and CRLF end
// records; a final line break adds no empty record, a blank line inside gives a record
// of one empty field, and an unclosed quote runs to the end. Fields are never trimmed.
class CsvReader {
public:
    explicit CsvReader(QStringView text);

    // Reads the next record; false at the end of the text.
    bool next();

    // The fields of the current record, valid until the next call to next().
    const QList<QStringView>& fields() const { return m_fields; }

private:
    struct Field {
        bool buffered;
        qsizetype start;
        qsizetype length;
    };

    QStringView m_text;
    qsizetype m_pos = 0;
    QString m_buffer; // fields that held quotes, unquoted
    std::vector<Field> m_spans;
    QList<QStringView> m_fields;
};
