// SPDX-License-Identifier: MIT
// Benchmark driver for the instant transforms, run by bench/run.
//
//   transform_bench time ID FILE [RUNS]   best in-process time of one transform on a file
//   transform_bench scaling [MB]          every instant transform on MB and 2*MB inputs:
//                                         time ratio and peak heap per input byte
//   transform_bench instructions [MB]     the same runs for callgrind: each run is
//                                         collected alone and dumped as "ID@1" or "ID@2"
//   transform_bench check ID FILE         whether the UTF-8 form of a transform (what the
//                                         command line runs on large inputs) writes the
//                                         UTF-8 of apply()'s result on the file
//   transform_bench scaling-files DIR [REGEX]
//                                         the transforms (whose id matches) on the shapes
//                                         in DIR at two sizes (NAME.1.EXT, NAME.2.EXT):
//                                         apply() and the UTF-8 form, median time ratio
//                                         (every run on fresh pages) and peak heap per
//                                         input byte

#include "app/core/text/utf8_codec.h"
#include "app/core/text/utf8_output.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/utf8_transforms.h"
#include "heap_counter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <vector>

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

// Every timed run starts with the freed heap handed back to the system, so it pays for
// each page it touches, as the first run on a large text does. Without this, repeated
// runs measure glibc's reuse of freed blocks instead of the transform: blocks under its
// mmap threshold (32 MB at most) are reused with no page faults, larger ones are mapped
// and faulted in afresh every time, so doubling an input across that line looked like
// a threefold cost. BENCH_WARM=1 leaves the heap as the last run left it, to see that too.
void startCold()
{
    static const bool warm = qEnvironmentVariableIntValue("BENCH_WARM") == 1;
    if (!warm)
        malloc_trim(0);
}

Measurement measure(const TransformDefinition& t, const QString& input, int runs)
{
    Measurement m{1e300, 0};
    for (int r = 0; r < runs; ++r) {
        startCold();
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

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

class CollectingSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    QByteArray m_bytes;
};

class DiscardingSink : public text::Utf8Sink {
public:
    bool write(QByteArrayView) override { return true; }
};

int checkCommand(const QString& id, const QString& path)
{
    const TransformDefinition* t = findTransform(catalogue(), id);
    if (!t || !utf8_transforms::has(id)) {
        std::fprintf(stderr, "no UTF-8 form\n");
        return 1;
    }
    const QByteArray bytes = readFile(path);
    const std::optional<QString> input = text::decodeUtf8Strict(bytes);
    if (!input) {
        std::fprintf(stderr, "not UTF-8\n");
        return 1;
    }
    CollectingSink sink;
    text::Utf8Output out(sink);
    QString failure;
    const utf8_transforms::Outcome outcome = utf8_transforms::run(*t, bytes, out, &failure);
    if (outcome == utf8_transforms::Outcome::declined) {
        std::printf("declined\n");
        return 0;
    }
    out.flush();
    if (outcome == utf8_transforms::Outcome::failed) {
        const bool same = sink.m_bytes.isEmpty() && t->applyInstant(*input).failure == failure;
        std::printf("%s\n", same ? "same" : "DIFFERENT");
        return same ? 0 : 1;
    }
    const QByteArray expected = text::encodeUtf8(t->apply(*input));
    std::printf("%s\n", sink.m_bytes == expected ? "same" : "DIFFERENT");
    return sink.m_bytes == expected ? 0 : 1;
}

// The best processor time of the UTF-8 form, and its peak heap above the input.
Measurement measureUtf8(const TransformDefinition& t, const QByteArray& input, int runs)
{
    Measurement m{1e300, 0};
    for (int r = 0; r < runs; ++r) {
        startCold();
        heap_counter::resetPeak();
        const std::size_t before = heap_counter::live();
        const double start = cpuMs();
        DiscardingSink sink;
        text::Utf8Output out(sink);
        utf8_transforms::run(t, input, out);
        out.flush();
        m.bestMs = std::min(m.bestMs, cpuMs() - start);
        m.peakExtraBytes = std::max(m.peakExtraBytes, heap_counter::peak() - before);
    }
    return m;
}

// Which transforms run on which shapes: the sorts on lists of lines, the JSON ones on
// documents, every other instant transform on prose.
QStringList transformsFor(const QString& shape)
{
    QStringList ids;
    for (const TransformDefinition& t : catalogue()) {
        if (t.isAi)
            continue;
        const bool sorts = t.id.startsWith(u"format.sort_lines");
        const bool json =
            t.id == u"dev.json_format" || t.id == u"dev.json_minify" || t.id == u"dev.json_to_csv";
        if (shape.startsWith(u"sort-") ? sorts : shape.startsWith(u"json-") ? json : !json)
            ids.append(t.id);
    }
    return ids;
}

// The median processor time of one run at each of two sizes: runs of the two alternate
// (so a slower spell of a shared machine falls on both) until together they fill a second
// and a half, at least five each. A run of a few milliseconds is lost in that noise when
// timed alone; the median keeps one slow run from deciding the ratio.
template <typename Run>
std::array<double, 2> alternatingMedians(const Run& run)
{
    std::vector<double> times[2];
    double total = 0;
    while (total < 1500 || times[1].size() < 5) {
        for (int k = 0; k < 2; ++k) {
            times[k].push_back(run(k));
            total += times[k].back();
        }
    }
    std::array<double, 2> medians{};
    for (int k = 0; k < 2; ++k) {
        std::vector<double>& t = times[k];
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        medians[k] = t[t.size() / 2];
    }
    return medians;
}

struct Scaling {
    std::array<double, 2> applyMs;
    std::array<double, 2> applyHeap;
    std::array<double, 2> utf8Ms;
    std::array<double, 2> utf8Heap;
};

// What `measure` finds in a child process. Each transform then starts from the heap as it
// was once the inputs were read, not as the transforms before it left it: that layout
// decides whether glibc grows a block in place or copies it, and made one transform's
// ratio swing from 2.0 to 2.5 with the ones measured before it.
template <typename Measure>
std::optional<Scaling> inChild(const Measure& measure)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        close(fds[0]);
        const Scaling found = measure();
        const bool sent = write(fds[1], &found, sizeof found) == ssize_t(sizeof found);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    Scaling found{};
    const bool got = read(fds[0], &found, sizeof found) == ssize_t(sizeof found);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return found;
}

int scalingFilesCommand(const QString& directory, const QRegularExpression& only)
{
    const QDir dir(directory);
    std::printf("%-30s %-16s %9s %9s %6s %8s %9s %9s %6s %8s\n", "transform", "shape", "apply 1x",
                "apply 2x", "ratio", "heap/in", "utf8 1x", "utf8 2x", "ratio", "heap/in");
    double worst = 0;
    for (const QString& first : dir.entryList({u"*.1.*"_s}, QDir::Files, QDir::Name)) {
        const QString shape = first.section(u'.', 0, 0);
        const QString second = QString(first).replace(u".1."_s, u".2."_s);
        const QByteArray bytes[2] = {readFile(dir.filePath(first)), readFile(dir.filePath(second))};
        const QString inputs[2] = {*text::decodeUtf8Strict(bytes[0]),
                                   *text::decodeUtf8Strict(bytes[1])};
        for (const QString& id : transformsFor(shape)) {
            if (!only.match(id).hasMatch())
                continue;
            const TransformDefinition& t = transform(id);
            const bool hasUtf8 = utf8_transforms::has(id);
            const std::optional<Scaling> found = inChild([&] {
                Scaling m{};
                for (int k = 0; k < 2; ++k) {
                    m.applyHeap[k] = double(inputs[k].size() * 2 +
                                            qsizetype(measure(t, inputs[k], 1).peakExtraBytes)) /
                                     double(bytes[k].size());
                    if (hasUtf8)
                        m.utf8Heap[k] = double(measureUtf8(t, bytes[k], 1).peakExtraBytes) /
                                        double(bytes[k].size());
                }
                m.applyMs =
                    alternatingMedians([&](int k) { return measure(t, inputs[k], 1).bestMs; });
                if (hasUtf8)
                    m.utf8Ms = alternatingMedians(
                        [&](int k) { return measureUtf8(t, bytes[k], 1).bestMs; });
                return m;
            });
            if (!found) {
                std::fprintf(stderr, "%s on %s: the measuring process failed\n", qPrintable(id),
                             qPrintable(shape));
                return 1;
            }
            const auto& [applyMs, applyHeap, utf8Ms, utf8Heap] = *found;
            // Transforms that do not read their input take no time at all.
            const auto ratio = [](const std::array<double, 2>& ms) {
                return ms[1] < 1.0 ? 0.0 : ms[1] / ms[0];
            };
            worst = std::max({worst, ratio(applyMs), ratio(utf8Ms)});
            std::printf("%-30s %-16s %7.1fms %7.1fms %6.2f %7.1fx", qPrintable(id),
                        qPrintable(shape), applyMs[0], applyMs[1], ratio(applyMs),
                        std::max(applyHeap[0], applyHeap[1]));
            if (hasUtf8) {
                std::printf(" %7.1fms %7.1fms %6.2f %7.1fx\n", utf8Ms[0], utf8Ms[1], ratio(utf8Ms),
                            std::max(utf8Heap[0], utf8Heap[1]));
            } else {
                std::printf(" %9s\n", "-");
            }
        }
    }
    std::printf("\nworst time ratio for doubled input: %.2f (figure: at most 2.3)\n", worst);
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
    if (args.size() >= 4 && args[1] == u"check")
        return checkCommand(args[2], args[3]);
    if (args.size() >= 3 && args[1] == u"scaling-files")
        return scalingFilesCommand(args[2], QRegularExpression(args.size() > 3 ? args[3] : u"."_s));
    std::fprintf(stderr, "usage: transform_bench time ID FILE [RUNS] | scaling [MB] | "
                         "instructions [MB] | check ID FILE | scaling-files DIR [REGEX]\n");
    return 2;
}
