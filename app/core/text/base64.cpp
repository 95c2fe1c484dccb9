// SPDX-License-Identifier: MIT
#include "app/core/text/base64.h"

#include "app/core/text/utf8_codec.h"

#include <array>

namespace base64 {
namespace {

// Converts bytes to Base64 and back with one set of templates, for both UTF-16 text and ASCII
// bytes. Encoding turns each three bytes into four characters through the alphabet; decoding maps
// each character to six bits through a table built from that alphabet at compile time. The encoder
// relies on its caller for room, while the decoder checks its input and returns nullopt at the
// first fault.
constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has the high bit set, which no value from 0 to 63 has, so a single test can check several
// sextets joined with OR.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 128> makeDecodeTable()
{
    std::array<std::uint8_t, 128> table{};
    for (auto& v : table)
        v = kInvalid;
    for (std::uint8_t i = 0; i < 64; ++i)
        table[kAlphabet[i]] = i;
    // The URL-safe characters share the values of '+' and '/'. '=' stays invalid, so padding
    // anywhere but at the end is rejected.
    table['-'] = 62;
    table['_'] = 63;
    return table;
}

constexpr std::array<std::uint8_t, 128> kDecode = makeDecodeTable();

template <typename Char>
std::uint8_t sextet(Char c)
{
    // Plain char may be signed; without the cast, a byte from 0x80 up could become a negative
    // index.
    const auto unit = static_cast<std::make_unsigned_t<Char>>(c);
    return unit < 128 ? kDecode[unit] : kInvalid;
}

// Writes the Base64 of `bytes` at `o`, padding a final group of one or two bytes;
// returns the end of what it wrote.
template <typename Char>
Char* encodeInto(Char* o, QByteArrayView bytes)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v =
            (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        *o++ = Char(kAlphabet[v >> 18]);
        *o++ = Char(kAlphabet[(v >> 12) & 63]);
        *o++ = Char(kAlphabet[(v >> 6) & 63]);
        *o++ = Char(kAlphabet[v & 63]);
    }
    if (i < n) {
        const bool two = i + 1 < n;
        // Absent bytes count as zero bits: the single byte 0x4D gives sextets 19 and 16, written
        // as "TQ==".
        const std::uint32_t v =
            (std::uint32_t(in[i]) << 16) | (two ? std::uint32_t(in[i + 1]) << 8 : 0);
        *o++ = Char(kAlphabet[v >> 18]);
        *o++ = Char(kAlphabet[(v >> 12) & 63]);
        *o++ = two ? Char(kAlphabet[(v >> 6) & 63]) : Char('=');
        *o++ = Char('=');
    }
    return o;
}

template <typename Char>
std::optional<QByteArray> decodeUnits(const Char* p, qsizetype n)
{
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray();
    // n is at least 4 here, so reading p[n - 2] stays in bounds.
    qsizetype padding = 0;
    if (p[n - 1] == Char('='))
        padding = p[n - 2] == Char('=') ? 2 : 1;
    // "TQ==" has n = 4 and padding 2, so it yields 4 / 4 * 3 - 2 = 1 byte.
    QByteArray out(n / 4 * 3 - padding, Qt::Uninitialized);
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    const qsizetype full = padding ? n - 4 : n;
    for (qsizetype i = 0; i < full; i += 4) {
        const std::uint8_t a = sextet(p[i]), b = sextet(p[i + 1]), c = sextet(p[i + 2]),
                           d = sextet(p[i + 3]);
        if ((a | b | c | d) & 0x80)
            return std::nullopt;
        const std::uint32_t v =
            (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
        *o++ = std::uint8_t(v >> 16);
        *o++ = std::uint8_t(v >> 8);
        *o++ = std::uint8_t(v);
    }
    if (padding) {
        const Char* q = p + n - 4;
        const std::uint8_t a = sextet(q[0]), b = sextet(q[1]);
        // With two '=' the third sextet is set to zero; with one it must be a valid character like
        // the others.
        const std::uint8_t c = padding == 1 ? sextet(q[2]) : 0;
        if ((a | b | c) & 0x80)
            return std::nullopt;
        const std::uint32_t v =
            (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
        *o++ = std::uint8_t(v >> 16);
        if (padding == 1)
            *o++ = std::uint8_t(v >> 8);
    }
    return out;
}

} // namespace

QString encode(QByteArrayView bytes)
{
    // Rounds up to whole groups, the exact length encodeInto() fills: 4 bytes give (4 + 2) / 3 * 4
    // = 8 characters.
    QString out = QString((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    encodeInto(reinterpret_cast<char16_t*>(out.data()), bytes);
    return out;
}

char* encodeToAscii(char* out, QByteArrayView bytes)
{
    return encodeInto(out, bytes);
}

QString encodeUtf8Of(QStringView text)
{
    // Two passes over memory beat one fused loop: Qt's UTF-8 encoder is vectorized.
    return encode(text::encodeUtf8(text));
}

std::optional<QByteArray> decode(QStringView text)
{
    return decodeUnits(text.utf16(), text.size());
}

std::optional<QByteArray> decode(QByteArrayView ascii)
{
    return decodeUnits(ascii.data(), ascii.size());
}

} // namespace base64
