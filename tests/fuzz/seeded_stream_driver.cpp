// SPDX-License-Identifier: MIT
// Runs the decoder fuzz target on deterministic bodies assembled from the providers'
// real event shapes, damaged at random, for builds without libFuzzer.
// QUELLOR_FUZZ_RUNS sets the count.

#include <QByteArrayList>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdlib>

// Assembles response bodies from whole events and loose bytes, damages some of them, and hands
// each to the fuzz target declared here, which is linked in and needs C linkage to be found. Every
// input is a five-byte header followed by the body. The header holds one random byte and then two
// 16-bit numbers, high byte first: where the first piece of the body ends and how long the second
// one is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main()
{
    // Whole events come first, then single line ends, field names, quotes and an unfinished
    // escape, which break the framing or the JSON when they land between events. The byte 0xff is
    // never valid in UTF-8.
    const QByteArrayList fragments{
        "data: "
        "{\"choices\":[{\"index\":0,\"delta\":{\"content\":\"H\\u00e9l\\ud83d\\ude00\"},\"finish_"
        "reason\":null}]}\n\n",
        "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}],\"usage\":null}\r\n\r\n",
        "data: "
        "{\"choices\":[],\"usage\":{\"prompt_tokens\":12,\"completion_tokens\":1,\"completion_"
        "tokens_details\":{\"reasoning_tokens\":290}}}\n\n",
        "data: "
        "{\"choices\":[{\"delta\":{}}],\"timings\":{\"prompt_n\":3,\"cache_n\":1,\"predicted_n\":7}"
        "}\n\n",
        "data: [DONE]\n\n",
        ": OPENROUTER PROCESSING\n\n",
        "data: {\"error\":{\"message\":\"Overloaded\"}}\n\n",
        "event: message_start\ndata: "
        "{\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":11,\"output_tokens\":"
        "1}}}\n\n",
        "event: content_block_delta\ndata: "
        "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":"
        "\"Hello\"}}\n\n",
        "event: message_delta\ndata: "
        "{\"type\":\"message_delta\",\"usage\":{\"output_tokens\":6}}\n\n",
        "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n",
        "event: ping\ndata: {\"type\": \"ping\"}\n\n",
        "data: "
        "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"low\"}]},\"finishReason\":\"STOP\"}]"
        ",\"usageMetadata\":{\"promptTokenCount\":20,\"candidatesTokenCount\":3,"
        "\"thoughtsTokenCount\":9}}\r\n\r\n",
        "{\"message\":{\"content\":\"The\"},\"done\":false}\n",
        "{\"message\":{\"content\":\"\"},\"done\":true,\"prompt_eval_count\":26,\"eval_count\":282}"
        "\n",
        "{\"error\":\"model failed\"}\n",
        "data: line one\ndata: line two\n\n",
        "event: content_block_delta\r\ndata: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"CR\"}}"
        "\r\n\r\n",
        "data: {\"choices\":[{\"delta\":\r\ndata: {\"content\":\"two lines\"}}]}\r\n\r\n",
        "\r",
        "\n",
        "\r\n",
        "data:",
        "event:",
        "{",
        "}",
        "\"",
        "\\",
        "\\u",
        "é",
        "\xff",
        ":",
    };
    // Unset, unreadable, zero and negative values all fall back to 20000, so the driver never
    // passes without running.
    const int runs = qEnvironmentVariableIntValue("QUELLOR_FUZZ_RUNS") > 0
                         ? qEnvironmentVariableIntValue("QUELLOR_FUZZ_RUNS")
                         : 20000;
    // A fixed seed, so the same run number gives the same input every time.
    QRandomGenerator random(20261214);
    for (int run = 0; run < runs; ++run) {
        QByteArray body;
        // The upper bound is exclusive: 1 to 11 fragments.
        const int count = random.bounded(1, 12);
        for (int i = 0; i < count; ++i) {
            QByteArray piece = fragments[random.bounded(int(fragments.size()))];
            // Now and then a byte is lost or changed.
            if (!piece.isEmpty() && random.bounded(6) == 0) {
                // The copy is edited, not the list, so damage does not carry over to later runs.
                // Removing the only byte of a short fragment leaves it empty, and the whole body
                // can end up empty too.
                const int at = random.bounded(int(piece.size()));
                if (random.bounded(2) == 0)
                    piece.remove(at, 1);
                else
                    piece[at] = char(random.bounded(256));
            }
            body += piece;
        }
        // Splits anywhere, but often just after a carriage return and often with an
        // empty read between them: where line ends are easiest to get wrong.
        int first = random.bounded(int(body.size()) + 1);
        // In "data: x\r\n" the carriage return is at 7, so first becomes 8 and the line feed opens
        // the next piece. With no carriage return after the random start, the earlier split stays.
        if (random.bounded(2) == 0) {
            const qsizetype cr = body.indexOf('\r', random.bounded(int(body.size()) + 1));
            if (cr >= 0)
                first = int(cr) + 1;
        }
        // First never exceeds the body size, so the bound is at least 1 and first + gap stays
        // within the body.
        const int gap = random.bounded(3) == 0 ? 0 : random.bounded(int(body.size()) - first + 1);
        QByteArray input(5, '\0');
        input[0] = char(random.bounded(256));
        // A split at 300 is written as 1 and 44. Eleven fragments stay far below 65536 bytes, so
        // two bytes are enough for either number.
        input[1] = char(first >> 8);
        input[2] = char(first & 0xff);
        input[3] = char(gap >> 8);
        input[4] = char(gap & 0xff);
        input += body;
        // The result is not looked at: a failure has to end the process to be noticed.
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                               std::size_t(input.size()));
    }
    return 0;
}
