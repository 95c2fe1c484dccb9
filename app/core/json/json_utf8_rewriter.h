// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/json/json_writer.h"
#include "app/core/text/utf8_output.h"

#include <QByteArrayView>

namespace json {

enum class RewriteOutcome {
    written,      // the document went to the output, rewritten
    invalid,      // not RFC 8259 JSON; nothing was written
    needsDocument // valid, but only a JsonDocument can write it; nothing was written
};

// Formats or minifies a JSON document held in UTF-8 straight into UTF-8, byte for byte
// as JsonDocument::parse and write() followed by UTF-8 encoding would, without building
// a document: one pass checks the text (as the parser does), a second one writes it
// token by token. Objects that repeat a member name need the document (the later value
// wins at the first position), as does a result that might pass `maxOutputUnits` UTF-16
// code units (which the document path refuses).
RewriteOutcome rewriteUtf8(QByteArrayView input, JsonWriter::Style style, qsizetype maxOutputUnits,
                           text::Utf8Output& out);

// Writes the content of a JSON string body held in UTF-8 (what lies between the quotes),
// an unpaired surrogate as U+FFFD; returns false, having written nothing, when the body
// is not one (an unescaped quote or control character, an unknown escape).
bool unescapeUtf8(QByteArrayView body, text::Utf8Output& out);

enum class CsvOutcome {
    written,      // the table went to the output
    invalid,      // not RFC 8259 JSON; nothing was written
    notArray,     // valid JSON, but not an array; nothing was written
    needsDocument // valid, but only a JsonDocument can write it; nothing was written
};

// JSON to CSV on a document held in UTF-8: byte for byte the UTF-8 of what the document
// path gives (a header of every member name of the array's objects in order of first
// appearance, then one record an element; strings as their text, null as nothing, other
// values as compact JSON), without building a document. One pass checks the text and
// gathers the names, a second one writes the records. A table that might pass
// `maxOutputUnits` UTF-16 code units needs the document.
CsvOutcome writeCsvUtf8(QByteArrayView input, qsizetype maxOutputUnits, text::Utf8Output& out);

} // namespace json
