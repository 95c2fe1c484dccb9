// SPDX-License-Identifier: MIT
#include "app/services/platform/key_cap_labels.h"

#include "app/core/records/logical_key_table.h"

#include <QKeySequence>

using namespace Qt::StringLiterals;

// Builds the labels from a fixed modifier table followed by exactly one key label, so the result
// is never empty.
QStringList keyCapLabels(const KeyChord& chord)
{
    // The table's order decides the output order, whatever order the chord holds its modifiers in;
    // a name missing from it gets no label.
    static const QList<std::pair<QString, QString>> kModifiers{
        {u"control"_s, u"Ctrl"_s},       {u"alt"_s, u"Alt"_s},
        {u"shift"_s, u"Shift"_s},        {u"meta"_s, u"Super"_s},
        {u"capsLock"_s, u"Caps Lock"_s},
    };
    QStringList labels;
    if (chord.modifiers) {
        for (const auto& [name, label] : kModifiers) {
            if (chord.modifiers->contains(name))
                labels.append(label);
        }
    }
    std::optional<std::uint32_t> logical;
    if (chord.key.kind == KeyboardKey::Kind::logical)
        logical = chord.key.code;
    else
        logical = logical_keys::logicalKey(chord.key.code);
    QString key;
    if (logical)
        key = QKeySequence(int(*logical)).toString(QKeySequence::NativeText);
    // A key without a printable name still gets a label from its own code: 0x700e3 would show as
    // "Key 0x700E3".
    labels.append(key.isEmpty() ? u"Key 0x"_s + QString::number(chord.key.code, 16).toUpper()
                                : key);
    return labels;
}
