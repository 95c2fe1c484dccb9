// SPDX-License-Identifier: MIT
#include "app/core/text/utf8_codec.h"

#include "app/core/text/text_classes.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

// Converts between UTF-16 and UTF-8 with a defined outcome for bad input in each direction.
// Encoding scans for surrogates, validates the text only if some were found, and builds a mended
// copy only if that check fails. Decoding yields the whole string or nothing.
bool containsSurrogate(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time: (unit & 0xF800) == 0xD800 marks a surrogate.
    const __m128i mask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    // Four vectors are merged per round, so there is one exit test per 32 units; the up to 31
    // units left go to the loop below, which does all the work without SSE2.
    for (; i + 32 <= n; i += 32) {
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < 32; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
            any = _mm_or_si128(any, _mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate));
        }
        if (_mm_movemask_epi8(any))
            return true;
    }
#endif
    for (; i < n; ++i) {
        if (isSurrogate(p[i]))
            return true;
    }
    return false;
}

QByteArray encodeUtf8(QStringView text)
{
    if (!containsSurrogate(text) || text.isValidUtf16())
        return text.toUtf8();
    QString repaired;
    repaired.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(text[i + 1].unicode())) {
            repaired.append(text[i]);
            repaired.append(text[++i]);
        } else if (isSurrogate(u)) {
            repaired.append(QChar(QChar::ReplacementCharacter));
        } else {
            repaired.append(QChar(u));
        }
    }
    return repaired.toUtf8();
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error; without ConvertInitialBom a leading
    // mark would be dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy object and the conversion to QString does the work, so hasError()
    // must be asked after this line.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace text
