// SPDX-License-Identifier: MIT
#include "tests/support/builtin_transforms.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pins what the heading and strip transforms do to Markdown, edge cases included. Each row names a
// transform, an input and the exact output expected, and transforms applies the one to the other.
// Many rows fix what must stay untouched, so a wider match in a transform shows up here as a
// failure.
class TestMarkdownTransforms : public QObject {
    Q_OBJECT

private slots:
    void transforms_data();
    void transforms();
};

void TestMarkdownTransforms::transforms_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString up = u"markdown.heading_increase"_s;
    const QString down = u"markdown.heading_decrease"_s;
    const QString strip = u"markdown.strip"_s;

    // Level six is the limit and stays. A heading needs a space after its hashes, and here also
    // has to start in the first column.
    QTest::newRow("increase") << up << u"# Title\n###### Deep\n#NoSpace\n ## indented"_s
                              << u"## Title\n###### Deep\n#NoSpace\n ## indented"_s;
    // Level one is the lower limit; seven hashes are plain text.
    QTest::newRow("decrease") << down << u"# Top\n## Sub\n####### seven"_s
                              << u"# Top\n# Sub\n####### seven"_s;
    QTest::newRow("a carriage return at the end makes it no heading")
        << up << u"# a\r\n# b"_s << u"# a\r\n## b"_s;
    // A fence line of either kind switches the state, so ~~~ ends the block that ``` began, and "#
    // c" is a heading again.
    QTest::newRow("headings inside fences stay, fence lines too")
        << up << u"# a\n```md\n# b\n~~~\n# c"_s << u"## a\n```md\n# b\n~~~\n## c"_s;
    QTest::newRow("an unclosed fence leaves the rest")
        << down << u"## a\n  ```\n## b"_s << u"# a\n  ```\n## b"_s;

    QTest::newRow("strip inline formatting")
        << strip << u"## **Bold** and _italic_ with [a link](x) and `code`"_s
        << u"Bold and italic with a link and code"_s;
    // Emphasis and link marks inside the fence are code and stay.
    QTest::newRow("strip drops fence lines, keeps code inside")
        << strip << u"a *b*\n```\n*c* [d](e)\n```\nf"_s << u"a b\n*c* [d](e)\nf"_s;
    // An underscore inside a word opens no emphasis. In x__y__ one underscore of each pair goes,
    // which gives x_y_.
    QTest::newRow("intra-word underscores survive")
        << strip << u"snake_case_name *a* _a_ __b__ ___c___ x__y__"_s
        << u"snake_case_name a a b c x_y_"_s;
    // Once the backticks are gone, a*b*c is ordinary text to the emphasis step, hence abc.
    QTest::newRow("code spans unwrap before emphasis")
        << strip << u"`a*b*c` **s** ***t*** ~~u~~"_s << u"abc s t u"_s;
    // Each marker takes at most one space after it, so the second of the two spaces before x
    // remains.
    QTest::newRow("nested block quotes") << strip << u"> > quoted\n  >  x"_s << u"quoted\n x"_s;
    // Web and mail autolinks lose their angle brackets; the ftp one is left alone.
    QTest::newRow("images, reference links and autolinks")
        << strip << u"![alt](p.png) [t][r] <https://x.io/?a> <mailto:a@b> <ftp://x>"_s
        << u"alt t https://x.io/?a mailto:a@b <ftp://x>"_s;
    // The backslashes stay but do not shield the asterisks, which still pair up as emphasis: \*x\*
    // becomes \x\.
    QTest::newRow("lists, rules, tables and escapes stay")
        << strip << u"- item\n1. one\n---\n| a | b |\n\\*x\\*"_s
        << u"- item\n1. one\n---\n| a | b |\n\\x\\"_s;
    QTest::newRow("seven hashes are no heading")
        << strip << u"####### x\n   ###\tdone"_s << u"####### x\ndone"_s;
    QTest::newRow("many unmatched openers stay")
        << strip << u"![a [b `c **d ~~e <http://f"_s << u"![a [b `c **d ~~e <http://f"_s;
}

void TestMarkdownTransforms::transforms()
{
    QFETCH(QString, id);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(applyTransform(id, input), expected);
}

QTEST_GUILESS_MAIN(TestMarkdownTransforms)
#include "tst_markdown_transforms.moc"
