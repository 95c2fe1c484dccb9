// SPDX-License-Identifier: MIT
#include "tests/fuzz/instant_transform_checks.h"

#include "app/core/text/utf8_codec.h"
#include "app/core/text/utf8_output.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/utf8_transforms.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void violation(QStringView id, const char* what)
{
    std::fprintf(stderr, "instant transform %s: %s\n", qPrintable(id.toString()), what);
    std::abort();
}

QString apply(QStringView id, const QString& input)
{
    static const QList<TransformDefinition> all = TransformRegistry().all();
    return findTransform(all, id)->apply(input);
}

// Worst growth of the size-bounded transforms: percent-encoding writes up to nine code
// units for one; the placeholder text is at most fifty paragraphs.
constexpr qsizetype kGrowth = 9;
constexpr qsizetype kSlack = 16 * 1024;

class BufferSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    QByteArray m_bytes;
};

// The UTF-8 form of a transform (what the command line runs on large inputs) must write
// exactly the UTF-8 of apply()'s result, however its pieces are cut.
void checkUtf8Form(const TransformDefinition& t, const QString& input, const QByteArray& utf8,
                   const QString& result)
{
    const QByteArray expected = text::encodeUtf8(result);
    for (const qsizetype piece : {qsizetype(1 + utf8.size() % 13), qsizetype(1) << 20}) {
        BufferSink sink;
        text::Utf8Output out(sink, 7);
        QString failure;
        const utf8_transforms::Outcome outcome =
            utf8_transforms::run(t, utf8, out, &failure, piece);
        out.flush();
        if (outcome == utf8_transforms::Outcome::failed) {
            // Bad input reported by the form itself: nothing written, apply()'s reason.
            if (!sink.m_bytes.isEmpty())
                violation(t.id, "the UTF-8 form wrote before it failed");
            if (t.applyInstant(input).failure != failure)
                violation(t.id, "the UTF-8 form failed otherwise than apply()");
            continue;
        }
        if (outcome == utf8_transforms::Outcome::declined) {
            // Bad input is left to apply() to report, and so is a JSON document that
            // repeats a member name; nothing may have been written.
            if (!sink.m_bytes.isEmpty())
                violation(t.id, "the UTF-8 form wrote before it declined");
            if (!t.applyInstant(input).failure && !t.id.startsWith(u"dev.json_"))
                violation(t.id, "the UTF-8 form declined a text it should run");
            continue;
        }
        if (sink.m_bytes != expected)
            violation(t.id, "the UTF-8 form differs from apply()");
    }
}

} // namespace

void checkInstantTransforms(const QString& input)
{
    static const QList<TransformDefinition> all = TransformRegistry().all();
    // Texts that UTF-8 can carry (no lone surrogates) also go through the UTF-8 forms.
    const QByteArray utf8 = input.isValidUtf16() ? input.toUtf8() : QByteArray();
    for (const TransformDefinition& t : all) {
        if (t.isAi)
            continue;
        const QString result = t.apply(input);
        if (input.isValidUtf16() && utf8_transforms::has(t.id))
            checkUtf8Form(t, input, utf8, result);
        // CSV to JSON repeats the header names on every record and JSON Format indents by
        // depth, so those two may outgrow their input; both refuse results past a limit.
        const bool mayGrow = t.id == u"dev.csv_to_json" || t.id == u"dev.json_format";
        if (!mayGrow && result.size() > input.size() * kGrowth + kSlack)
            violation(t.id, "result grew beyond its bound");
        if (t.apply(input) != result)
            violation(t.id, "two runs on the same input differ");
    }

    const bool valid = input.isValidUtf16();
    if (valid && apply(u"encoding.base64_decode", apply(u"encoding.base64_encode", input)) != input)
        violation(u"encoding.base64_encode", "Base64 does not round-trip");
    if (valid && apply(u"encoding.url_decode", apply(u"encoding.url_encode", input)) != input)
        violation(u"encoding.url_encode", "URL encoding does not round-trip");
    if (apply(u"encoding.html_decode", apply(u"encoding.html_encode", input)) != input)
        violation(u"encoding.html_encode", "HTML entities do not round-trip");
    if (apply(u"encoding.json_unescape", apply(u"encoding.json_escape", input)) != input)
        violation(u"encoding.json_escape", "JSON string escaping does not round-trip");

    const QString minified = apply(u"dev.json_minify", input);
    if (!minified.startsWith(u"[Error: "_s)) {
        const QString formatted = apply(u"dev.json_format", input);
        if (!formatted.startsWith(u"[Error: "_s) &&
            apply(u"dev.json_minify", formatted) != minified)
            violation(u"dev.json_minify", "minify of the formatted document differs");
        if (apply(u"dev.json_minify", minified) != minified)
            violation(u"dev.json_minify", "minify is not idempotent");
    }
}

QString textFromFuzzBytes(const unsigned char* data, size_t size)
{
    if (size == 0)
        return QString();
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    switch (data[0] % 3) {
    case 0:
        return QString::fromLatin1(bytes, n);
    case 1:
        return QString::fromUtf8(bytes, n);
    default: {
        QString text(n / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < n / 2; ++i)
            text[i] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
        return text;
    }
    }
}
