// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/text/utf8_output.h"

#include <QByteArrayView>

// Instant transforms written straight on valid UTF-8, for the UTF-8 forms
// (utf8_transforms.h): each writes the UTF-8 of what its apply() returns.
namespace utf8_bytes {

// Whether every byte is below 0x80.
bool isAscii(QByteArrayView bytes);

// What text::trimmed leaves of the text.
QByteArrayView trimmed(QByteArrayView text);

// The code point at `i`, moving past it.
char32_t decodeAt(QByteArrayView text, qsizetype& i);

void sortLines(QByteArrayView input, bool descending, text::Utf8Output& out);
void dedupeLines(QByteArrayView input, text::Utf8Output& out);
void reverse(QByteArrayView input, text::Utf8Output& out);
void addLineNumbers(QByteArrayView input, text::Utf8Output& out);
void removeBlankLines(QByteArrayView input, text::Utf8Output& out);
void stripHtmlTags(QByteArrayView input, text::Utf8Output& out);
void count(QByteArrayView input, text::Utf8Output& out);

void base64Encode(QByteArrayView input, text::Utf8Output& out);
void urlEncode(QByteArrayView input, text::Utf8Output& out);
// The decoders return false, having written nothing, when the input is not what they
// decode.
bool base64Decode(QByteArrayView input, text::Utf8Output& out);
bool urlDecode(QByteArrayView input, text::Utf8Output& out);
bool jsonUnescape(QByteArrayView input, text::Utf8Output& out);

// Whether Unicode Unescape fails on the text: a \u{...} escape beyond U+10FFFF.
bool hasInvalidBracedEscape(QByteArrayView input);

} // namespace utf8_bytes
