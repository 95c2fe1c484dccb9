// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// RFC 4648 Base64 straight between bytes and UTF-16 text.
namespace base64 {

// The standard alphabet with "=" padding and no line breaks.
QString encode(QByteArrayView bytes);
// The same as ASCII bytes at `out`, which has room for (size + 2) / 3 * 4 of them;
// returns the end of what it wrote.
char* encodeToAscii(char* out, QByteArrayView bytes);

// Base64 of the text's UTF-8 bytes (unpaired surrogates as U+FFFD), converted piece by
// piece so the whole UTF-8 copy never exists.
QString encodeUtf8Of(QStringView text);

// Accepts the standard and the URL-safe alphabet, even mixed; the padding must be
// present and correct, and any other character (white space included) is an error.
std::optional<QByteArray> decode(QStringView text);
std::optional<QByteArray> decode(QByteArrayView ascii);

} // namespace base64
