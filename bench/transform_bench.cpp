// SPDX-License-Identifier: MIT
// Benchmark driver for the instant transforms, run by bench/run.
//
//   transform_bench time ID FILE [RUNS]   best in-process time of one transform on a file
//   transform_bench scaling [MB]          every instant transform on MB and 2*MB inputs:
//                                         time ratio and peak heap per input byte
//   transform_bench instructions [MB]     the same runs for callgrind: each run is
//                                         collected alone and dumped as "ID@1" or "ID@2"

#include "app/core/text/utf8_codec.h"
#include "app/services/transform_engine/transform_registry.h"
#include "heap_counter.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <valgrind/callgrind.h>

using namespace Qt::StringLiterals;

namespace {

const QList<TransformDefinition>& catalogue()
{
    static const QList<TransformDefinition> all = TransformRegistry().all();
    return all;
}

const TransformDefinition& transform(QStringView id)
{
    return *findTransform(catalogue(), id);
}

// Processor time of the whole process (the line sort uses a helper thread), which the
// other guests of a virtual machine disturb far less than wall time.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Measurement {
    double bestMs;
    std::size_t peakExtraBytes; // heap above what was live before the run
};

Measurement measure(const TransformDefinition& t, const QString& input, int runs)
{
    Measurement m{1e300, 0};
    for (int r = 0; r < runs; ++r) {
        heap_counter::resetPeak();
        const std::size_t before = heap_counter::live();
        const double start = cpuMs();
        {
            const QString result = t.apply(input);
            m.bestMs = std::min(m.bestMs, cpuMs() - start);
        }
        m.peakExtraBytes = std::max(m.peakExtraBytes, heap_counter::peak() - before);
    }
    return m;
}

// Deterministic input of about `bytes` UTF-8 bytes of the kind a transform expects.
QString generate(QStringView id, qsizetype bytes)
{
    QRandomGenerator random(1234);
    const QStringList words{u"the"_s,   u"quick"_s,          u"Brown"_s, u"fox"_s,
                            u"JUMPS"_s, u"over"_s,           u"lazy"_s,  u"dog"_s,
                            u"café"_s,  u"straße"_s,         u"ΟΔΟΣ"_s,  u"Привет"_s,
                            u"日本"_s,  u"getUserProfile"_s, u"of"_s};
    const auto prose = [&](qsizetype target) {
        QString s;
        qsizetype utf8 = 0;
        int n = 0;
        while (utf8 < target) {
            const QString& w = words[random.bounded(int(words.size()))];
            s += w;
            utf8 += w.toUtf8().size() + 1;
            s += (++n % 11 == 0) ? u'\n' : (n % 7 == 0 ? u'.' : u' ');
        }
        return s;
    };
    if (id == u"dev.json_format" || id == u"dev.json_minify" || id == u"dev.json_to_csv") {
        QString s = u"["_s;
        for (int i = 0; s.size() < bytes; ++i) {
            s += u"{\"id\":%1,\"name\":\"user %2 "
                 u"é\",\"score\":%3,\"ok\":true,\"tags\":[\"a\",\"b\"],"
                 u"\"n\":{\"x\":null}},"_s.arg(i)
                     .arg(random.bounded(100000))
                     .arg(random.generateDouble() * 100);
        }
        s += u"{}]"_s;
        return s;
    }
    if (id == u"dev.csv_to_json") {
        QString s = u"id,name,city,score\n"_s;
        for (int i = 0; s.size() < bytes; ++i)
            s += u"%1,\"Lee, Ann %2\",Paris,%3\n"_s.arg(i).arg(random.bounded(1000)).arg(i % 97);
        return s;
    }
    if (id == u"encoding.base64_decode")
        return transform(u"encoding.base64_encode").apply(prose(bytes * 3 / 4));
    if (id == u"encoding.url_decode")
        return transform(u"encoding.url_encode").apply(prose(bytes / 2));
    if (id == u"encoding.html_decode")
        return transform(u"encoding.html_encode").apply(prose(bytes * 3 / 4));
    if (id == u"encoding.json_unescape")
        return transform(u"encoding.json_escape").apply(prose(bytes * 3 / 4));
    if (id == u"encoding.unicode_unescape")
        return transform(u"encoding.unicode_escape").apply(prose(bytes / 2));
    if (id.startsWith(u"markdown.")) {
        QString s;
        for (int i = 0; s.size() < bytes; ++i) {
            s += u"## Heading %1\n\nSome **bold** and _italic_ text with [a link](http://x.io) "
                 u"and `code`.\n> quoted *line*\n```\n# not a heading\n```\n"_s.arg(i);
        }
        return s;
    }
    return prose(bytes);
}

int timeCommand(const QString& id, const QString& path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    const std::optional<QString> input = text::decodeUtf8Strict(file.readAll());
    if (!input || !findTransform(catalogue(), id)) {
        std::fprintf(stderr, "bad input or transform id\n");
        return 1;
    }
    const Measurement m = measure(transform(id), *input, runs);
    std::printf("%.1f\n", m.bestMs);
    return 0;
}

int scalingCommand(double megabytes)
{
    const qsizetype small = qsizetype(megabytes * 1024 * 1024);
    std::printf("%-30s %10s %10s %7s %9s %9s\n", "transform", "time 1x", "time 2x", "ratio",
                "heap/in 1x", "heap/in 2x");
    double worstRatio = 0;
    double worstHeap = 0;
    for (const TransformDefinition& t : catalogue()) {
        if (t.isAi)
            continue;
        double ms[2];
        double heap[2];
        for (int k = 0; k < 2; ++k) {
            const std::size_t before = heap_counter::live();
            const QString input = generate(t.id, small * (k + 1));
            const std::size_t inputHeap = heap_counter::live() - before;
            const qsizetype utf8 = text::encodeUtf8(input).size();
            const Measurement m = measure(t, input, 7);
            ms[k] = m.bestMs;
            heap[k] = double(inputHeap + m.peakExtraBytes) / double(utf8);
        }
        // Transforms that do not read their input (placeholder text) take no time at all.
        const bool constant = ms[1] < 1.0;
        const double ratio = constant ? 0 : ms[1] / ms[0];
        worstRatio = std::max(worstRatio, ratio);
        worstHeap = std::max({worstHeap, heap[0], heap[1]});
        std::printf("%-30s %8.1fms %8.1fms %7s %9.1fx %9.1fx\n", qPrintable(t.id), ms[0], ms[1],
                    constant ? "const" : qPrintable(QString::number(ratio, 'f', 2)), heap[0],
                    heap[1]);
    }
    std::printf("\nworst time ratio for doubled input: %.2f (figure: at most 2.3)\n", worstRatio);
    std::printf("worst peak heap per input byte:     %.1f (figure: at most 12)\n", worstHeap);
    return 0;
}

} // namespace

// Under valgrind --tool=callgrind --collect-atstart=no: instruction counts, which do not
// depend on caches or on other guests of the machine.
int instructionsCommand(double megabytes)
{
    const qsizetype small = qsizetype(megabytes * 1024 * 1024);
    for (const TransformDefinition& t : catalogue()) {
        if (t.isAi)
            continue;
        for (int k = 1; k <= 2; ++k) {
            const QString input = generate(t.id, small * k);
            CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
            {
                const QString result = t.apply(input);
            }
            CALLGRIND_TOGGLE_COLLECT;
            const QByteArray name = (t.id + u'@' + QString::number(k)).toUtf8();
            CALLGRIND_DUMP_STATS_AT(name.constData());
        }
    }
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args[1] == u"time")
        return timeCommand(args[2], args[3], args.size() > 4 ? args[4].toInt() : 5);
    if (args.size() >= 2 && args[1] == u"instructions")
        return instructionsCommand(args.size() > 2 ? args[2].toDouble() : 5.0);
    if (args.size() >= 2 && args[1] == u"scaling")
        return scalingCommand(args.size() > 2 ? args[2].toDouble() : 5.0);
    std::fprintf(stderr,
                 "usage: transform_bench time ID FILE [RUNS] | scaling [MB] | instructions [MB]\n");
    return 2;
}
