// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace json {

// Appends the body of a JSON string literal (no quotes): quote and backslash escaped,
// \b \t \n \f \r for those controls, \u00XX for the other controls and \uXXXX for an
// unpaired surrogate; everything else, "/" and non-ASCII included, as it is.
void appendEscaped(QString& out, QStringView text);

// Appends \u and the code unit as four lower-case hex digits.
void appendUnicodeEscape(QString& out, char16_t unit);

// A double in the shortest form that reads back as the same double, always with a
// decimal point or an exponent: 100.0, 1.5, 1e+21, 1e-7, -0.0.
void appendDouble(QString& out, double value);

void appendInteger(QString& out, qint64 value);

// The same forms as ASCII at `out`, which has room for kMaxNumberChars; each returns the
// end of what it wrote.
inline constexpr int kMaxNumberChars = 32;
char* formatDouble(char* out, double value);
char* formatInteger(char* out, qint64 value);

// Writes JSON text token by token, either on one line without white space or indented
// by two spaces per level with one member or element per line.
class JsonWriter {
public:
    enum class Style { compact, indented };

    JsonWriter(QString& out, Style style);

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    void key(QStringView name);
    void string(QStringView value);
    void integer(qint64 value);
    void real(double value);
    void boolean(bool value);
    void null();

    int depth() const { return int(m_levels.size()); }

private:
    void beforeValue();
    void open(char16_t bracket);
    void close(char16_t bracket);
    void newLine(int depth);

    QString& m_out;
    Style m_style;
    std::vector<bool> m_levels; // per open container: still empty
    bool m_afterKey = false;
};

} // namespace json
