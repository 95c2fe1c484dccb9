// SPDX-License-Identifier: MIT
#pragma once

// Character classes shared by the instant transforms. Texts are UTF-16 code units, and
// the regular-expression classes follow ECMAScript, so each class here is defined per
// code unit.

namespace text {

// ECMAScript `\s`: WhiteSpace and LineTerminator. Unlike Unicode White_Space it has
// U+FEFF and lacks U+0085.
constexpr bool isEcmaSpace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D);
    switch (c) {
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// What trimming removes: Unicode White_Space plus U+FEFF.
constexpr bool isTrimSpace(char16_t c)
{
    return isEcmaSpace(c) || c == 0x0085;
}

constexpr bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool isAsciiLower(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

constexpr bool isAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

constexpr bool isAsciiAlpha(char16_t c)
{
    return isAsciiLower(c) || isAsciiUpper(c);
}

constexpr bool isAsciiAlnum(char16_t c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c);
}

constexpr bool isHexDigit(char16_t c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Value of a hexadecimal digit; the caller has checked isHexDigit.
constexpr int hexValue(char16_t c)
{
    if (isAsciiDigit(c))
        return c - u'0';
    if (c >= u'a')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

constexpr char16_t lowerHexDigit(unsigned v)
{
    return u"0123456789abcdef"[v & 0xF];
}

constexpr char16_t upperHexDigit(unsigned v)
{
    return u"0123456789ABCDEF"[v & 0xF];
}

constexpr bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

constexpr bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace text
