#include "app/core/text/utf8_codec.h"

#include "app/core/text/text_classes.h"

#include <QStringDecoder>

namespace text {

QByteArray encodeUtf8(QStringView text)
{
    if (text.isValidUtf16())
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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace text
