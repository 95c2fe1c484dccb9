// SPDX-License-Identifier: MIT
#include "app/cli/transform_commands.h"

#include "app/cli/cli_io.h"
#include "app/core/database/database_error.h"
#include "app/core/database/history_dao.h"
#include "app/core/json/json_writer.h"
#include "app/core/text/text_classes.h"
#include "app/core/text/text_lines.h"
#include "app/core/text/utf8_codec.h"
#include "app/providers/ai_transform_path.h"
#include "app/services/transform_engine/text_diff.h"
#include "app/services/transform_engine/transform_executor.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/transform_result_stream.h"
#include "app/services/transform_engine/transform_search.h"
#include "app/services/transform_engine/utf8_transforms.h"
#include "app/services/transform_engine/word_diff_format.h"

#include <QEventLoop>

#include <memory>
#include <variant>

using namespace Qt::StringLiterals;

using cli_io::fail;

namespace {

// Writes each new value's growth; values are ever longer versions of one text.
class StreamedOutput {
public:
    // False when standard output is gone.
    bool update(const QString& value)
    {
        if (!value.startsWith(QStringView(m_text)))
            return true; // not an extension: wait for the final text
        m_text = value;
        const qsizetype end = safeEnd(m_text);
        if (end > m_written && !mayBeSentinel(m_text))
            return write(end);
        return !m_broken;
    }

    bool finish(const QString& result)
    {
        if (!result.startsWith(QStringView(m_text).first(m_written)))
            return !m_broken; // cannot happen: values only grow
        m_text = result;
        return write(m_text.size());
    }

    qsizetype written() const { return m_written; }
    bool broken() const { return m_broken; }

private:
    static bool mayBeSentinel(const QString& text)
    {
        const QStringView start = text::trimmed(text);
        return start.isEmpty() ||
               QStringView(AiTransformPath::kUnsupportedSentinel).startsWith(start);
    }

    // Never ends a write between the two halves of a surrogate pair.
    static qsizetype safeEnd(const QString& text)
    {
        qsizetype end = text.size();
        if (end > 0 && text::isHighSurrogate(text[end - 1].unicode()))
            --end;
        return end;
    }

    bool write(qsizetype end)
    {
        if (!m_broken && end > m_written) {
            m_broken = !cli_io::writeStdout(QStringView(m_text).sliced(m_written, end - m_written));
            m_written = end;
        }
        return !m_broken;
    }

    QString m_text;
    qsizetype m_written = 0;
    bool m_broken = false;
};

// An instant run is recorded in the history when its input and its result each fit in
// this many bytes of UTF-8: every larger run would add its whole input and result to a
// database that is never trimmed, and writing them would cost more than the transform.
constexpr qint64 kRecordedBytes = 1 << 20;

qint64 utf8Size(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (text::isHighSurrogate(u) && i + 1 < n &&
                   text::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // a lone surrogate leaves as U+FFFD
        }
    }
    return bytes;
}

} // namespace
using cli_io::writeOrFail;

int listCommand(const QList<TransformDefinition>& transforms, bool json)
{
    QString out;
    if (json) {
        json::JsonWriter writer(out, json::JsonWriter::Style::indented);
        writer.beginArray();
        for (const TransformDefinition& t : transforms) {
            writer.beginObject();
            writer.key(u"id");
            writer.string(t.id);
            writer.key(u"name");
            writer.string(t.name);
            writer.key(u"description");
            writer.string(t.description);
            writer.key(u"category");
            writer.string(transform_category::valueName(t.category));
            writer.key(u"keywords");
            writer.beginArray();
            for (const QString& keyword : t.keywords)
                writer.string(keyword);
            writer.endArray();
            writer.key(u"isAi");
            writer.boolean(t.isAi);
            writer.key(u"tier");
            writer.string(model_tier::valueName(t.tier));
            writer.key(u"requiresArgument");
            writer.boolean(t.requiresArgument);
            writer.endObject();
        }
        writer.endArray();
        out.append(u'\n');
    } else {
        for (const TransformDefinition& t : transforms)
            out += t.id + u'\t' + t.name + u'\t' + transform_category::label(t.category) + u'\n';
    }
    return writeOrFail(out);
}

int searchCommand(const QList<TransformDefinition>& transforms, const QString& query)
{
    QString out;
    for (const ScoredTransform& scored : rankTransforms(transforms, query))
        out += QString::number(scored.score) + u'\t' + scored.transform.id + u'\n';
    return writeOrFail(out);
}

int transformCommand(const QList<TransformDefinition>& transforms, const QString& id,
                     const std::optional<QString>& argument, const TransformExecutor& executor,
                     HistoryDao& history, TransformOutputForm form)
{
    const TransformDefinition* transform = findTransform(transforms, id);
    if (!transform) {
        return fail(u"unknown transform '"_s + id +
                        u"'; 'Quellor_Text list' shows the available ids"_s,
                    cli_exit::usage);
    }
    if (transform->requiresArgument && !argument) {
        return fail(u"transform '"_s + id + u"' needs --argument TEXT ("_s +
                        transform->argumentLabel + u", "_s + transform->argumentHint + u')',
                    cli_exit::usage);
    }

    std::optional<cli_io::StdinBytes> bytes = cli_io::readStdinBytes();
    if (!bytes)
        return fail(u"cannot read standard input"_s);
    if (!bytes->view().isValidUtf8())
        return fail(u"standard input is not valid UTF-8"_s);
    const qint64 inputBytes = bytes->view().size();

    // A large input of an instant transform that runs on UTF-8 goes straight from the
    // bytes to standard output, never whole in UTF-16; it is too large to be recorded.
    if (!form.diff && !transform->isAi && inputBytes > kRecordedBytes &&
        utf8_transforms::has(transform->id)) {
        cli_io::StdoutSink sink;
        text::Utf8Output out(sink, 1 << 20);
        QString failure;
        switch (utf8_transforms::run(*transform, bytes->view(), out, &failure)) {
        case utf8_transforms::Outcome::done:
            return out.flush() ? cli_exit::ok : fail(u"cannot write to standard output"_s);
        case utf8_transforms::Outcome::failed:
            return fail(failure);
        case utf8_transforms::Outcome::declined:
            break;
        }
    }
    QString input = *text::decodeUtf8Strict(bytes->view());
    bytes.reset();

    // AI answers go out as they grow, unless a diff of the whole answer is asked for. A
    // beginning that may still turn out to be the decline sentinel is held back, so a
    // declined run writes nothing to stdout.
    StreamedOutput output;
    const std::unique_ptr<TransformResultStream> stream(
        executor.execute(*transform, input, argument));
    QEventLoop loop;
    // An instant transform's report of bad input is no data for the next command.
    QObject::connect(stream.get(), &TransformResultStream::valueReady, &loop,
                     [&](const QString& value) {
                         if (!form.diff && !stream->resultFailure() && !output.update(value))
                             loop.quit();
                     });
    QObject::connect(stream.get(), &TransformResultStream::finished, &loop, &QEventLoop::quit);
    QObject::connect(stream.get(), &TransformResultStream::failed, &loop, &QEventLoop::quit);
    loop.exec();

    if (output.broken()) {
        stream->cancel();
        return fail(u"cannot write to standard output"_s);
    }
    if (const auto& error = stream->error()) {
        if (output.written() > 0)
            cli_io::writeStderr(u"\n"_s);
        return fail(error->text());
    }
    if (const auto& failure = stream->resultFailure())
        return fail(*failure);
    const QString result = stream->lastValue().value_or(QString());
    // Recorded like a transform hotkey's run; a history that cannot be written costs the
    // user nothing but a warning.
    const bool recorded =
        transform->isAi || (inputBytes <= kRecordedBytes && utf8Size(result) <= kRecordedBytes);
    QFuture<qint64> record =
        recorded ? history.insertRecord(input, result, transform->id, transform->name)
                 : QFuture<qint64>();
    int status = cli_exit::ok;
    if (form.diff) {
        const QString marked =
            word_diff_format::plain(TextDiff::compute(input, result), form.colour);
        input = QString();
        if (!cli_io::writeStdout(marked))
            status = fail(u"cannot write to standard output"_s);
    } else {
        input = QString();
        if (!output.finish(result))
            status = fail(u"cannot write to standard output"_s);
    }
    if (recorded) {
        try {
            cli_io::awaitFuture(record).waitForFinished();
        } catch (const DatabaseError& error) {
            cli_io::writeStderr(u"Quellor_Text: warning: "_s + error.message() + u'\n');
        }
    }
    return status;
}

int historyCommand(HistoryDao& history, int limit, bool full)
{
    QList<TransformHistoryData> rows;
    try {
        rows = history.recentHistory(limit).result();
    } catch (const DatabaseError& error) {
        return fail(error.message());
    }
    QString out;
    for (const TransformHistoryData& row : rows) {
        out += row.createdAt + u'\t' + row.transformId + u'\t' + QString::number(row.inputLength) +
               u'\t' + QString::number(row.outputLength);
        if (full) {
            out += u'\t';
            json::appendEscaped(out, row.inputText);
            out += u'\t';
            json::appendEscaped(out, row.outputText);
        }
        out += u'\n';
    }
    return writeOrFail(out);
}
