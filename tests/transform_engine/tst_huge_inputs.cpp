// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_registry.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

// Every instant transform on very large texts, ordinary and adversarial: each returns a
// result (or its error text) without crashing or exhausting memory. The size comes from
// QUELLOR_HUGE_INPUT_MB (50 by default; the sanitizer build uses less).
class TestHugeInputs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyInstantTransform_data();
    void everyInstantTransform();

private:
    QString m_prose;
    QString m_adversarial;
    QString m_json;
};

namespace {

qsizetype targetSize()
{
    const QByteArray mb = qgetenv("QUELLOR_HUGE_INPUT_MB");
    return (mb.isEmpty() ? 50 : mb.toLongLong()) * 1024 * 1024;
}

QString repeatTo(const QString& unit, qsizetype size)
{
    return unit.repeated(size / unit.size() + 1).left(size);
}

} // namespace

void TestHugeInputs::initTestCase()
{
    const qsizetype size = targetSize();
    m_prose = repeatTo(u"The quick brown Fox jumps over the lazy dog. ÉTÉ straße ΟΔΟΣ 😀 "
                       u"getUserProfile x@y.zz http://a.b/c\r\n## **Heading** [l](u)\n"
                       u"  1. \"quoted\", field\t&amp; &#65; %41 \\u0041\n\n"_s,
                       size);
    // Openers without closers and long runs that backtracking engines choke on.
    m_adversarial = repeatTo(u"![[`**__~~<http://&#x\\u{@a.<&#99999999999999999999"
                             u"%%\"\"{[\u00a0\u2028"_s +
                                 QChar(0xD800) + u"aaaaaaaaaaaa@"_s,
                             size);
    QString json = u"["_s;
    const QString record = u"{\"id\":123456789,\"name\":\"Ann \\u00e9 😀\",\"score\":1.5e2,"
                           u"\"tags\":[\"a\",\"b\",null,true],\"nested\":{\"k\":[1,2,{}]}},"_s;
    json += record.repeated(size / record.size());
    json += u"{}]"_s;
    m_json = json;
}

void TestHugeInputs::everyInstantTransform_data()
{
    QTest::addColumn<QString>("id");
    for (const TransformDefinition& t : TransformRegistry().all()) {
        if (!t.isAi)
            QTest::newRow(qPrintable(t.id)) << t.id;
    }
}

void TestHugeInputs::everyInstantTransform()
{
    QFETCH(QString, id);
    static const QList<TransformDefinition> all = TransformRegistry().all();
    const TransformDefinition& t = *findTransform(all, id);
    for (const QString* input : {&m_prose, &m_adversarial, &m_json}) {
        QElapsedTimer timer;
        timer.start();
        const QString result = t.apply(*input);
        // Growth is bounded (JSON Format and CSV to JSON refuse past their limit).
        QVERIFY2(result.size() <= input->size() * 9 + 16 * 1024,
                 qPrintable(QString::number(result.size())));
        qDebug("%s on %lld units: %lld ms", qPrintable(id), qint64(input->size()),
               qint64(timer.elapsed()));
    }
    if (id == u"dev.json_minify") {
        const QString minified = t.apply(m_json);
        QVERIFY(!minified.startsWith(u"[Error"_s));
        QCOMPARE(minified.size(), m_json.size() - m_json.count(u"\\u00e9"_s) * 5);
    }
}

QTEST_GUILESS_MAIN(TestHugeInputs)
#include "tst_huge_inputs.moc"
