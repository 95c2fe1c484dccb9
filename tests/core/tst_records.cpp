// SPDX-License-Identifier: MIT
#include "app/core/records/hid_usage_table.h"
#include "app/core/records/key_chord.h"
#include "app/core/records/palette_position.h"
#include "app/core/records/transform_hotkey.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks how records are read from JSON and written back, and how keys and palette positions are
// translated. Key chords and transform hotkeys go through table-driven tests: each data row gives
// JSON text and either the expected result or the expected error. A row without an error must
// yield a value; the others must yield none and fill in a FormatError. Further tests send values
// there and back and require the same value at the end.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void chordsReadBackEqual();
    void readsChords_data();
    void readsChords();
    void readsTransformHotkeys_data();
    void readsTransformHotkeys();
    void palettePositions();
    void hidUsagesMapBothWays();
};

namespace {

// Text that does not parse gives an empty object instead of an error, so a typo in a data row
// would look like a record with all its fields missing.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

void TestRecords::chordsReadBackEqual()
{
    const KeyChord logical = KeyChord::create(KeyboardKey::logical(Qt::Key_Comma),
                                              QStringList{u"control"_s, u"shift"_s});
    // fromJson() returns an optional; an empty one never equals a chord, so this also fails when
    // reading fails.
    QCOMPARE(KeyChord::fromJson(logical.toJson()), logical);
    // 32 hexadecimal digits and 4 hyphens, which means the UUID is stored without braces.
    QCOMPARE(logical.identifier.size(), 36); // a UUID
    const KeyChord physical =
        KeyChord::create(KeyboardKey::physical(hid_usage::keyboardUsage(0x04)), std::nullopt);
    QCOMPARE(KeyChord::fromJson(physical.toJson()), physical);
    // isNull() is true only for an explicit JSON null. A missing key would give an undefined
    // value, so this also shows that the key is written.
    QVERIFY(physical.toJson().value(u"modifiers").isNull());
    QVERIFY(logical.identifier != physical.identifier);
}

void TestRecords::readsChords_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("errorCode"); // empty: reads
    QTest::addColumn<QString>("scope");
    // The only row with an identifier of its own; the other readable rows leave it out and must
    // still end up with one.
    QTest::newRow("a missing scope is system")
        << QByteArray(R"({"identifier":"x","key":{"keyId":44},"modifiers":["meta"]})") << QString()
        << u"system"_s;
    QTest::newRow("inapp scope") << QByteArray(R"({"key":{"keyId":65},"scope":"inapp"})")
                                 << QString() << u"inapp"_s;
    QTest::newRow("another scope fails") << QByteArray(R"({"key":{"keyId":65},"scope":"global"})")
                                         << u"invalid_scope"_s << QString();
    QTest::newRow("keyId wins over usageCode")
        << QByteArray(R"({"key":{"keyId":65,"usageCode":458756}})") << QString() << u"system"_s;
    // 458756 is 0x70004: usage page 7, the keyboard page, in the upper 16 bits and usage 4 in the
    // lower ones. That makes it a valid fallback when the keyId is not known.
    QTest::newRow("an unknown keyId falls back to usageCode")
        << QByteArray(R"({"key":{"keyId":99999999,"usageCode":458756}})") << QString()
        << u"system"_s;
    // A usageCode of 1 has page 0 in its upper bits, so the fallback fails as well and the chord
    // is refused.
    QTest::newRow("neither a known key id nor usage")
        << QByteArray(R"({"key":{"keyId":99999999,"usageCode":1}})") << u"invalid_keyboard_key"_s
        << QString();
    QTest::newRow("no key at all")
        << QByteArray(R"({"modifiers":null})") << u"invalid_keyboard_key"_s << QString();
    QTest::newRow("an unknown modifier")
        << QByteArray(R"({"key":{"keyId":65},"modifiers":["hyper"]})")
        << u"invalid_keyboard_modifier"_s << QString();
}

void TestRecords::readsChords()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, errorCode);
    QFETCH(QString, scope);
    FormatError error;
    const std::optional<KeyChord> chord = KeyChord::fromJson(json(text), &error);
    // An empty errorCode means that the text must read; a set one means that no chord may come
    // back.
    QCOMPARE(chord.has_value(), errorCode.isEmpty());
    if (chord) {
        QCOMPARE(chord->scope, scope);
        // Where the JSON has no identifier, reading must supply one.
        QVERIFY(!chord->identifier.isEmpty());
    } else {
        QCOMPARE(error.code, errorCode);
        if (errorCode == u"invalid_keyboard_key")
            QCOMPARE(error.message, u"Invalid keyboard key"_s);
    }
}

void TestRecords::readsTransformHotkeys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // empty: reads
    QTest::addColumn<bool>("skipPreview");
    // Shared by the rows below, so that they differ only in transformId and skipPreview. It is a
    // fragment of an object, not JSON in itself.
    const QByteArray chord = R"("hotKey":{"key":{"keyId":65},"modifiers":["control"]})";
    QTest::newRow("skip preview true")
        << (R"({"transformId":"case.upper",)" + chord + R"(,"skipPreview":true})") << QString()
        << true;
    // Only the JSON boolean counts. Another type is read as false and does not make the record
    // fail.
    QTest::newRow("the string true is not true")
        << (R"({"transformId":"case.upper",)" + chord + R"(,"skipPreview":"true"})") << QString()
        << false;
    QTest::newRow("a missing skipPreview is false")
        << (R"({"transformId":"case.upper",)" + chord + "}") << QString() << false;
    QTest::newRow("an empty transform id")
        << (R"({"transformId":"",)" + chord + "}") << u"Invalid TransformHotkey JSON"_s << false;
    // Two messages tell the failures apart: a hotKey of the wrong type makes the whole record
    // invalid, while an object that is not a readable chord, as in the next row, is reported as a
    // bad hotKey.
    QTest::newRow("a hotKey that is not an object")
        << QByteArray(R"({"transformId":"x","hotKey":"ctrl+a"})")
        << u"Invalid TransformHotkey JSON"_s << false;
    QTest::newRow("a hotKey that is not a chord")
        << QByteArray(R"({"transformId":"x","hotKey":{"key":{}}})")
        << u"Invalid TransformHotkey hotKey"_s << false;
}

void TestRecords::readsTransformHotkeys()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(bool, skipPreview);
    FormatError failure;
    const std::optional<TransformHotkey> hotkey = TransformHotkey::fromJson(json(text), &failure);
    // For rows with an error the skipPreview column is not looked at.
    QCOMPARE(hotkey.has_value(), error.isEmpty());
    if (hotkey) {
        QCOMPARE(hotkey->skipPreview, skipPreview);
        QCOMPARE(TransformHotkey::fromJson(hotkey->toJson()), hotkey);
        // QJsonObject returns its keys sorted, so the list is alphabetical whatever order they
        // were inserted in. It also rules out extra keys.
        QCOMPARE(hotkey->toJson().keys(),
                 (QStringList{u"hotKey"_s, u"skipPreview"_s, u"transformId"_s}));
    } else {
        QCOMPARE(failure.message, error);
    }
}

void TestRecords::palettePositions()
{
    for (const PalettePosition p : palette_position::all())
        QCOMPARE(palette_position::fromName(palette_position::valueName(p)), p);
    // Names must match exactly; an unknown or empty one falls back to center instead of failing.
    QCOMPARE(palette_position::fromName(u"TopLeft"), PalettePosition::center);
    QCOMPARE(palette_position::fromName(u""), PalettePosition::center);
    QCOMPARE(palette_position::label(PalettePosition::bottomRight), u"Bottom right"_s);
}

void TestRecords::hidUsagesMapBothWays()
{
    // X11 keycode 38 is evdev 30, the "a" key: HID usage 0x04 on the keyboard page.
    QCOMPARE(hid_usage::fromEvdev(30), hid_usage::keyboardUsage(0x04));
    QCOMPARE(hid_usage::toEvdev(hid_usage::keyboardUsage(0x36)), 51u); // comma
    QCOMPARE(hid_usage::toEvdev(hid_usage::keyboardUsage(0xE0)), 29u); // left control
    // The upper 16 bits are 0x000C rather than 0x0007, so toEvdev() has no key to return.
    QVERIFY(!hid_usage::toEvdev(0x000C00E9)); // consumer page: not a keyboard key
    // Codes without a usage are skipped. For the others the way back must give the same code,
    // which also means that no two evdev codes share a usage: one of them would come back as the
    // other.
    for (std::uint32_t evdev = 1; evdev < 256; ++evdev) {
        if (const auto usage = hid_usage::fromEvdev(evdev))
            QCOMPARE(hid_usage::toEvdev(*usage), evdev);
    }
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
