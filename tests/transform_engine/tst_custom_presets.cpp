// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/custom_instruction_prompt.h"
#include "app/services/transform_engine/custom_preset_transforms.h"
#include "app/services/transform_engine/reference_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Tests custom presets from their saved JSON through to the prompt a run receives, and the
// reading, checking and sizing of the reference files a preset can link. A preset without a file
// gets a ready prompt when the transform list is built, while one with a file gets a loader that
// reads the file at run time. Read failures arrive as a ReferenceFileException through the future,
// whereas checkReferenceFile returns the same kinds of problem inside a status value. The tests
// share one temporary directory, so each FIFO needs a name that is not yet taken there. Slots
// ending in _data fill the table whose rows the slot of the same name fetches.
Q_DECLARE_METATYPE(ReferenceFileProblem)

class TestCustomPresets : public QObject {
    Q_OBJECT

private slots:
    void readsPresetJson_data();
    void readsPresetJson();
    void buildsTransforms();
    void loaderReadsTheFileOnEveryRun();
    void readsReferenceFiles_data();
    void readsReferenceFiles();
    void reportsUnreadableFiles();
    void checksAndWarmsUpWithoutHanging();
    void theCheckReportsWhatTheReadWouldRefuse_data();
    void theCheckReportsWhatTheReadWouldRefuse();
    void formatsFileSizes_data();
    void formatsFileSizes();

private:
    // Creates or replaces a file in m_dir and returns its full path, which the tests compare with
    // the paths that exceptions and messages carry.
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString TestCustomPresets::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // WriteOnly truncates, so writing the same name again replaces the old content. QVERIFY cannot
    // be used here because it returns without a value, so a failed write aborts the whole program
    // instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is flushed and closed when it goes out of scope on return, so the caller can read
    // the full content at once.
    return path;
}

void TestCustomPresets::readsPresetJson_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<ModelTier>("tier");
    QTest::addColumn<bool>("hasFile");
    QTest::newRow("complete")
        << QByteArray(
               R"({"id":"custom.preset.1","name":"N","instruction":"I","tier":"advanced","referenceFile":"/a.md"})")
        << true << ModelTier::advanced << true;
    // An unknown tier must not make a preset unreadable. The next row has no tier at all and
    // expects the same fallback.
    QTest::newRow("an unknown tier reads as standard")
        << QByteArray(R"({"id":"a","name":"N","instruction":"I","tier":"ultra"})") << true
        << ModelTier::standard << false;
    // A path of only spaces counts as no link, so no later run tries to open a file with a blank
    // name.
    QTest::newRow("a blank reference file is none")
        << QByteArray(R"({"id":"a","name":"N","instruction":"I","referenceFile":"   "})") << true
        << ModelTier::standard << false;
    // In rows that cannot be read, the tier and hasFile columns are fillers: the test returns
    // before it looks at them.
    QTest::newRow("an empty name cannot be read")
        << QByteArray(R"({"id":"a","name":"","instruction":"I"})") << false << ModelTier::standard
        << false;
    QTest::newRow("a missing instruction cannot be read")
        << QByteArray(R"({"id":"a","name":"N"})") << false << ModelTier::standard << false;
}

void TestCustomPresets::readsPresetJson()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, reads);
    QFETCH(ModelTier, tier);
    QFETCH(bool, hasFile);
    FormatError error;
    const auto preset = CustomPreset::fromJson(QJsonDocument::fromJson(text).object(), &error);
    QCOMPARE(preset.has_value(), reads);
    if (!preset) {
        QCOMPARE(error.message, u"Invalid CustomPreset JSON"_s);
        return;
    }
    QCOMPARE(preset->tier, tier);
    QCOMPARE(preset->referenceFile.has_value(), hasFile);
    // A preset written out and read back must equal the first one. This call leaves out the error
    // argument, so callers that don't need the reason may do so too.
    QCOMPARE(CustomPreset::fromJson(QJsonDocument::fromJson(preset->toJson().toUtf8()).object()),
             preset);
    // Without a file the key is left out altogether, not written as null or as an empty string.
    QCOMPARE(preset->toJson().contains(u"\"referenceFile\""), hasFile);
}

void TestCustomPresets::buildsTransforms()
{
    // The three spaces in the first name are deliberate: the title must keep them, while the
    // keywords must split into "legal" and "tone" with no empty words between.
    const QList<CustomPreset> presets{{u"custom.preset.1"_s, u"Legal   Tone"_s, u"Make it legal"_s,
                                       ModelTier::light, std::nullopt},
                                      {u"custom.preset.2"_s, u"Glossary"_s, u"Use the glossary"_s,
                                       ModelTier::advanced, u"/docs/terms.md"_s}};
    const QList<TransformDefinition> transforms = customPresetTransforms(presets);
    QCOMPARE(transforms.size(), 2);
    const TransformDefinition& plain = transforms[0];
    QCOMPARE(plain.id, u"custom.preset.1"_s);
    QCOMPARE(plain.name, u"Custom: Legal   Tone"_s);
    QCOMPARE(plain.description, u"Your saved custom instruction"_s);
    QCOMPARE(plain.keywords, (QStringList{u"custom"_s, u"preset"_s, u"legal"_s, u"tone"_s}));
    QCOMPARE(plain.category, TransformCategory::custom);
    QCOMPARE(plain.tier, ModelTier::light);
    // A transform carries either a finished prompt or a loader. Without a file nothing can change
    // between runs, so the prompt is fixed when the list is built.
    QVERIFY(plain.isAi && !plain.systemPromptLoader);
    // The same prompt as "Custom Instruction" run with the preset's instruction.
    QCOMPARE(plain.systemPrompt, buildCustomInstructionPrompt(u"Make it legal"_s));

    const TransformDefinition& linked = transforms[1];
    // The description shows the last part of the path, terms.md, and not the folder it lies in.
    QCOMPARE(linked.description, u"Your saved custom instruction, with terms.md as reference"_s);
    QCOMPARE(linked.keywords,
             (QStringList{u"custom"_s, u"preset"_s, u"glossary"_s, u"file"_s, u"reference"_s}));
    // No test creates /docs/terms.md, so building the list must work without the file being
    // readable. Its absence may matter only once the loader runs.
    QVERIFY(!linked.systemPrompt && linked.systemPromptLoader);
}

void TestCustomPresets::loaderReadsTheFileOnEveryRun()
{
    // The file starts with a UTF-8 byte-order mark and two spaces and ends in a line break. The
    // prompt below must contain just "Be brief.", so all of these have to go on the way.
    const QString path = write(u"style.md"_s, "\xEF\xBB\xBF  Be brief.\n");
    const CustomPreset preset{u"custom.preset.9"_s, u"Style"_s, u"Follow the guide"_s,
                              ModelTier::standard, path};
    const TransformDefinition t = customPresetTransforms({preset}).front();
    QCOMPARE(t.resolveSystemPrompt(std::nullopt).result(),
             buildCustomInstructionPrompt(u"Follow the guide"_s, u"Be brief."_s, u"style.md"_s));

    // The same transform object is used again after the file changes, so text cached at build time
    // or during the first run would fail here.
    write(u"style.md"_s, "Be thorough.");
    QVERIFY(t.resolveSystemPrompt(std::nullopt).result()->contains(u"Be thorough."_s));

    QFile::remove(path);
    try {
        // Waiting on a future rethrows the exception stored in it, so a missing file jumps to the
        // catch block. Reaching the next line means the run went on without its reference.
        t.resolveSystemPrompt(std::nullopt).waitForFinished();
        QFAIL("a deleted file must fail the run");
    } catch (const ReferenceFileException& e) {
        QCOMPARE(e.problem(), ReferenceFileProblem::missing);
        // The message has to name both the file and the full path where it was expected, so a user
        // can tell which link is broken.
        QCOMPARE(e.message(),
                 u"The reference file \"style.md\" wasn't found — it may have been moved "
                 u"or deleted (expected at "_s +
                     path +
                     u"). Edit the transform in Settings › Transforms to relink or "
                     u"remove it."_s);
    }
}

void TestCustomPresets::readsReferenceFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<ReferenceFileProblem>>("problem");
    QTest::addColumn<QString>("text");
    using P = ReferenceFileProblem;
    // The limit is inclusive: 1024 * 1024 = 1048576 bytes are read in full, and the next row with
    // 1048577 bytes is refused.
    QTest::newRow("exactly 1 MiB is accepted") << u"limit.txt"_s << QByteArray(1024 * 1024, 'a')
                                               << std::optional<P>() << QString(1024 * 1024, u'a');
    QTest::newRow("one byte more is too large") << u"over.txt"_s << QByteArray(1024 * 1024 + 1, 'a')
                                                << std::optional<P>(P::tooLarge) << QString();
    QTest::newRow("a byte-order mark is dropped")
        << u"bom.md"_s << QByteArray("\xEF\xBB\xBFhi") << std::optional<P>() << u"hi"_s;
    // The length is given because a plain C string would end at its first zero byte. The six bytes
    // are the mark FF FE, then "h" and "i" each followed by a zero.
    QTest::newRow("UTF-16 holds zero bytes") << u"utf16.txt"_s << QByteArray("\xFF\xFEh\0i\0", 6)
                                             << std::optional<P>(P::notText) << QString();
    QTest::newRow("binary") << u"image.png"_s << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                            << std::optional<P>(P::notText) << QString();
    // E9 alone is not valid UTF-8, yet the file is accepted and the byte becomes U+FFFD. Bad
    // encoding by itself therefore does not count as notText.
    QTest::newRow("Latin-1 letters become replacement characters")
        << u"latin1.txt"_s << QByteArray("caf\xE9") << std::optional<P>() << u"caf\uFFFD"_s;
    QTest::newRow("empty") << u"empty.txt"_s << QByteArray() << std::optional<P>() << QString();
}

void TestCustomPresets::readsReferenceFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<ReferenceFileProblem>, problem);
    QFETCH(QString, text);
    const QString path = write(name, bytes);
    try {
        // result() either returns the text or throws the read's exception. Both ways are checked,
        // so a row fails if the read succeeds where a problem is expected or throws where none is.
        QCOMPARE(readReferenceFile(path).result(), text);
        QVERIFY(!problem);
    } catch (const ReferenceFileException& e) {
        QCOMPARE(std::optional<ReferenceFileProblem>(e.problem()), problem);
        QCOMPARE(e.referenceFile(), path);
    }
}

void TestCustomPresets::reportsUnreadableFiles()
{
    // Turns the outcome of a read into a value: the problem if it threw, or nothing if the file
    // could be read.
    const auto problemOf = [](const QString& path) -> std::optional<ReferenceFileProblem> {
        try {
            readReferenceFile(path).waitForFinished();
            return std::nullopt;
        } catch (const ReferenceFileException& e) {
            return e.problem();
        }
    };
    // A directory and a FIFO are there but cannot be read as text; the FIFO, which has
    // no writer, must not block the read.
    QCOMPARE(problemOf(m_dir.path()), ReferenceFileProblem::unreadable);
    const QString fifo = m_dir.filePath(u"pipe"_s);
    // mkfifo takes the path in the file system's encoding and fails if the name exists, so its
    // result is checked before the FIFO is used.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(problemOf(fifo), ReferenceFileProblem::unreadable);
    QCOMPARE(problemOf(m_dir.filePath(u"nowhere.md"_s)), ReferenceFileProblem::missing);

    const ReferenceFileException unreadable(fifo, ReferenceFileProblem::unreadable);
    QVERIFY(unreadable.shortMessage().startsWith(
        u"The reference file \"pipe\" couldn't be read ("_s + fifo + u")."_s));
    // The exception builds its text from the path and the problem alone, so /x/big.md need not
    // exist.
    QCOMPARE(
        ReferenceFileException(u"/x/big.md"_s, ReferenceFileProblem::tooLarge).shortMessage(),
        u"The reference file \"big.md\" is larger than 1 MB. Trim it or use a smaller file."_s);

    // Root may read files whatever their mode. This check comes last because QSKIP leaves the
    // function, and the cases above should still run for root.
    if (::geteuid() == 0)
        QSKIP("file permissions do not stop root");
    const QString locked = write(u"locked.md"_s, "secret");
    // An empty permission set removes read access but leaves the file in place, so the answer must
    // be unreadable and not missing.
    QFile::setPermissions(locked, QFile::Permissions());
    QCOMPARE(problemOf(locked), ReferenceFileProblem::unreadable);
}

void TestCustomPresets::checksAndWarmsUpWithoutHanging()
{
    const QString path = write(u"ok.md"_s, "12345");
    const ReferenceFileStatus status = checkReferenceFile(path).result();
    QVERIFY(status.exists);
    QCOMPARE(status.sizeBytes, 5);
    QCOMPARE(status.directory(), m_dir.path());
    QVERIFY(!status.problem);
    // A missing file is an ordinary answer of the check: result() must not throw here, and the
    // size is 0.
    const ReferenceFileStatus gone = checkReferenceFile(m_dir.filePath(u"gone"_s)).result();
    QVERIFY(!gone.exists);
    QCOMPARE(gone.sizeBytes, 0);
    QCOMPARE(gone.problem, ReferenceFileProblem::missing);

    const QString fifo = m_dir.filePath(u"warm-pipe"_s);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // The list mixes a FIFO without a writer, a missing path and a normal file. An open that waits
    // for a writer would keep this future from finishing.
    QFuture<void> warm = warmUpReferenceFiles({fifo, m_dir.filePath(u"gone"_s), path});
    // Polling with a five-second limit turns a hang into a test failure, where waiting on the
    // future would hang the test too. isFinished() does not rethrow, so this proves only that the
    // work ended.
    QTRY_VERIFY_WITH_TIMEOUT(warm.isFinished(), 5000);
}

void TestCustomPresets::theCheckReportsWhatTheReadWouldRefuse_data()
{
    using P = ReferenceFileProblem;
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<std::optional<P>>("problem");
    // Sizes are wrapped in qint64 because the type of a value in a row must match the type of its
    // column exactly.
    QTest::newRow("a text file is fine") << u"text"_s << true << qint64(5) << std::optional<P>();
    QTest::newRow("exactly the limit is fine")
        << u"limit"_s << true << qint64(1048576) << std::optional<P>();
    // A folder has a size of its own on disk, but the status must report 0 for it, as for a FIFO.
    QTest::newRow("a folder exists but cannot be read")
        << u"folder"_s << true << qint64(0) << std::optional<P>(P::unreadable);
    QTest::newRow("a FIFO exists but cannot be read")
        << u"fifo"_s << true << qint64(0) << std::optional<P>(P::unreadable);
    // The six bytes include a zero in the middle. The size is still reported, so a problem does
    // not imply a size of 0.
    QTest::newRow("a binary file is not text")
        << u"binary"_s << true << qint64(6) << std::optional<P>(P::notText);
    QTest::newRow("one byte over the limit is too large")
        << u"large"_s << true << qint64(1048577) << std::optional<P>(P::tooLarge);
    QTest::newRow("a file removed after linking is missing")
        << u"removed"_s << false << qint64(0) << std::optional<P>(P::missing);
}

void TestCustomPresets::theCheckReportsWhatTheReadWouldRefuse()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QFETCH(qint64, size);
    QFETCH(std::optional<ReferenceFileProblem>, problem);
    // The branches below write to names spelled out as literals, which must match "check-" plus
    // the kind or the check would look at another path.
    QString path = m_dir.filePath(u"check-"_s + kind);
    if (kind == u"text")
        write(u"check-text"_s, "hello");
    else if (kind == u"limit")
        write(u"check-limit"_s, QByteArray(1048576, 'a'));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"binary")
        write(u"check-binary"_s, QByteArray("ab\0cd\n", 6));
    else if (kind == u"large")
        write(u"check-large"_s, QByteArray(1048577, 'a'));
    else if (kind == u"removed")
        QVERIFY(QFile::remove(write(u"check-removed"_s, "gone soon")));

    const ReferenceFileStatus status = checkReferenceFile(path).result();
    QCOMPARE(status.exists, exists);
    QCOMPARE(status.sizeBytes, size);
    QCOMPARE(status.problem, problem);
    // The read fails with exactly that problem, or succeeds when there is none.
    std::optional<ReferenceFileProblem> readProblem;
    // The same path is now really read, which ties the check to the read: if their limits or tests
    // for text drift apart, one of the comparisons fails.
    try {
        readReferenceFile(path).waitForFinished();
    } catch (const ReferenceFileException& e) {
        readProblem = e.problem();
    }
    QCOMPARE(readProblem, problem);
}

void TestCustomPresets::formatsFileSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // 1023 is the last size shown in bytes, as units step by 1024.
    QTest::newRow("bytes") << qint64(1023) << u"1023 B"_s;
    // 1536 / 1024 = 1.5 keeps its decimal, while the next row gives "2 KB" and not "2.0 KB".
    QTest::newRow("a fraction of kilobytes") << qint64(1536) << u"1.5 KB"_s;
    QTest::newRow("whole kilobytes") << qint64(2048) << u"2 KB"_s;
    QTest::newRow("one megabyte") << qint64(1048576) << u"1 MB"_s;
    // 5 * 1048576 + 300000 = 5542880 bytes, which is about 5.286 MB and rounds to 5.3.
    QTest::newRow("rounded megabytes") << qint64(5 * 1048576 + 300000) << u"5.3 MB"_s;
}

void TestCustomPresets::formatsFileSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatFileSize(bytes), text);
}

QTEST_GUILESS_MAIN(TestCustomPresets)
#include "tst_custom_presets.moc"
