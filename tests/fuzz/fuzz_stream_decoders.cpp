// SPDX-License-Identifier: MIT
// The streamed-answer decoders on arbitrary bytes: never a crash, and the same outcome
// (text, usage, end) however the bytes are split into network reads.
#include "halvark_core/ai/chat/anthropic_client.h"
#include "halvark_core/ai/chat/gemini_client.h"
#include "halvark_core/ai/chat/ollama_client.h"
#include "halvark_core/ai/chat/openai_compatible_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Outcome {
    QString text;
    std::optional<ChatUsage> usage;
    std::optional<QString> error;
    bool finished = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::unique_ptr<StreamDecoder> decoderFor(int protocol)
{
    switch (protocol % 5) {
    case 0:
        return OpenAiCompatibleClient::makeDecoder(false);
    case 1:
        return OpenAiCompatibleClient::makeDecoder(true);
    case 2:
        return AnthropicClient::makeDecoder();
    case 3:
        return GeminiClient::makeDecoder();
    default:
        return OllamaClient::makeDecoder();
    }
}

// Feeds the pieces as reads would arrive, then the end of the connection.
Outcome decode(int protocol, const QList<QByteArrayView>& pieces)
{
    Outcome outcome;
    ChatStream stream;
    QObject::connect(&stream, &ChatStream::delta,
                     [&](const QString& piece) { outcome.text += piece; });
    QObject::connect(&stream, &ChatStream::finished, [&] { outcome.finished = true; });
    QObject::connect(&stream, &ChatStream::failed,
                     [&](const QString& message) { outcome.error = message; });
    const auto decoder = decoderFor(protocol);
    for (QByteArrayView piece : pieces) {
        if (stream.isEnded())
            break;
        decoder->feed(piece, stream);
        stream.flush();
    }
    if (!stream.isEnded())
        decoder->end(stream);
    stream.flush();
    outcome.usage = stream.usage();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One byte for the protocol, two for each split's offset, then the body.
    if (size < 5)
        return 0;
    const int protocol = data[0];
    const QByteArrayView body(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));
    const qsizetype first = (data[1] << 8 | data[2]) % (body.size() + 1);
    const qsizetype second = first + (data[3] << 8 | data[4]) % (body.size() - first + 1);
    const Outcome whole = decode(protocol, {body});
    const Outcome split = decode(
        protocol, {body.first(first), body.sliced(first, second - first), body.sliced(second)});
    if (!(whole == split)) {
        std::fprintf(stderr,
                     "protocol %d: the outcome depends on where the body was split (%lld, %lld)\n",
                     protocol % 5, static_cast<long long>(first), static_cast<long long>(second));
        std::abort();
    }
    return 0;
}
