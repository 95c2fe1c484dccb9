// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace text {

// True when the text holds any surrogate code unit (paired or not); a fast scan that
// lets the common case skip the careful paths.
bool containsSurrogate(QStringView text);

// UTF-8 bytes of the text; an unpaired surrogate, which UTF-8 cannot carry, becomes
// U+FFFD, as JavaScript's TextEncoder does.
QByteArray encodeUtf8(QStringView text);

// Strict decoding: malformed, overlong, truncated or surrogate sequences give nothing.
// A leading byte-order mark is kept as U+FEFF.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

} // namespace text
