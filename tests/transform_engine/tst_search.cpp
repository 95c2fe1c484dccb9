// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/transform_search.h"
#include "app/services/transform_engine/translation_transforms.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins the scores and order that a query gives over the built-in transforms. rankTransforms
// returns each match with its score, best first, and searchTransforms is used where the order of
// the transforms is enough. The expected numbers depend on the names, ids, keywords and
// descriptions in the registry, so editing a transform's wording can change results here.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void ranks_data();
    void ranks();
    void equalScoresPutTheClosestNameFirst();
    void emptyQueryReturnsTheListUnchanged();
    void ignoresCase();
    void descriptionOnlyMatchesComeLast();
    void findsGeneratedTranslations();
};

namespace {

// Built afresh for each call, so a test may change its own list without touching another's.
QList<TransformDefinition> catalogue()
{
    return TransformRegistry().all();
}

// Keeps the order, which lets two search results be compared as lists of ids.
QStringList ids(const QList<TransformDefinition>& transforms)
{
    QStringList result;
    for (const TransformDefinition& t : transforms)
        result.append(t.id);
    return result;
}

} // namespace

void TestSearch::ranks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // "score id", best first
    QTest::newRow("kebab: name prefix, id, keyword and description, then a keyword")
        << u"kebab"_s << QStringList{u"33 case.kebab"_s, u"12 case.slugify"_s};
    QTest::newRow("trans: translate first, then a description match")
        << u"trans"_s << QStringList{u"37 translate.other"_s, u"1 custom.instruction"_s};
    // The parts add up: 20 for the name, 5 for the id and 12 for the keyword make 37. The others
    // match in their description alone and score 1.
    QTest::newRow("an exact name scores 20, the id 5, the equal keyword 12")
        << u"rewrite"_s
        << QStringList{u"37 write.rewrite"_s, u"1 tone.professional"_s, u"1 tone.casual"_s,
                       u"1 tone.friendly"_s,  u"1 tone.formal"_s,       u"1 tone.persuasive"_s,
                       u"1 ai.bullets"_s};
}

void TestSearch::ranks()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QStringList got;
    // Score and id form one string, so a right id with a wrong score also fails.
    for (const ScoredTransform& scored : rankTransforms(catalogue(), query))
        got.append(QString::number(scored.score) + u' ' + scored.transform.id);
    // Equal scores may come in any order; compare the head exactly and the rest as sets.
    QCOMPARE(got.first(1), expected.first(1));
    // The sets leave the order of the tail open but still catch a missing, extra or differently
    // scored match.
    QCOMPARE(QSet<QString>(got.begin(), got.end()),
             QSet<QString>(expected.begin(), expected.end()));
}

void TestSearch::equalScoresPutTheClosestNameFirst()
{
    // Every JSON transform scores 33 for "json"; the formatter and the minifier, whose names
    // the query covers most of, come before the string escapes.
    const QStringList json = ids(searchTransforms(catalogue(), u"json"_s));
    // The score alone does not settle this order, so it depends on the tie-break by name.
    QCOMPARE(json.first(3),
             (QStringList{u"dev.json_format"_s, u"dev.json_minify"_s, u"dev.json_to_csv"_s}));
    // Index 3 is the place right after the three checked above.
    QCOMPARE(json.indexOf(u"encoding.json_escape"_s), 3);
    QCOMPARE(ids(searchTransforms(catalogue(), u"csv"_s)).first(), u"dev.csv_to_json"_s);
}

void TestSearch::emptyQueryReturnsTheListUnchanged()
{
    // Order is compared too: an empty query must not sort the list.
    QCOMPARE(ids(searchTransforms(catalogue(), QString())), ids(catalogue()));
    // A space is searched for literally, not trimmed away: every description has one,
    // and "UPPERCASE" scores through its keyword "all caps" (3) and its description (1).
    const QList<ScoredTransform> spaced = rankTransforms(catalogue(), u" "_s);
    // Equal sizes mean that no transform was left out.
    QCOMPARE(spaced.size(), catalogue().size());
    // Looked up by id because its place among the other matches is not fixed.
    const auto upper = std::find_if(spaced.begin(), spaced.end(), [](const ScoredTransform& s) {
        return s.transform.id == u"case.upper";
    });
    QCOMPARE(upper->score, 4);
}

void TestSearch::ignoresCase()
{
    // The comparison covers the order, so case must not affect the tie-break either.
    QCOMPARE(ids(searchTransforms(catalogue(), u"JSON"_s)),
             ids(searchTransforms(catalogue(), u"json"_s)));
    QCOMPARE(rankTransforms(catalogue(), u"JSON"_s).front().score, 33);
}

void TestSearch::descriptionOnlyMatchesComeLast()
{
    const QList<ScoredTransform> ranked = rankTransforms(catalogue(), u"trans"_s);
    // The list is sorted best first, so its last entry has the lowest score; 1 is what a
    // description match alone gives.
    QCOMPARE(ranked.back().score, 1);
    for (qsizetype i = 1; i < ranked.size(); ++i)
        QVERIFY(ranked[i - 1].score >= ranked[i].score);
}

void TestSearch::findsGeneratedTranslations()
{
    QList<TransformDefinition> all = catalogue();
    // Translations into given languages are made on demand from codes and must be added to the
    // catalogue before a search can find them.
    all += translationTransformsFor({u"ja"_s});
    // The query is the English language name, while the code given was ja: the generated transform
    // has to carry searchable text for it.
    QCOMPARE(searchTransforms(all, u"japanese"_s).front().id, u"translate.ja"_s);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
