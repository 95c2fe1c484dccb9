// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/transform_engine/sequence_diff.h"

#include <QList>
#include <QString>
#include <QStringView>

// What a transform changed, word by word: the input and the result, the runs of text they
// share, remove and add, and those runs grouped into changes a user accepts or rejects one
// at a time. A value: computed once (on any thread) by compute(), then only read; it holds
// its two texts, so it can cross threads alone.
class TextDiff {
public:
    using Precision = sequence_diff::Precision;

    enum class RunKind : quint8 { equal, removed, added };

    // Offsets are in UTF-16 code units. An equal run spans text in both; a removed run
    // spans input text and sits at outputStart == outputEnd; an added run the reverse.
    struct Run {
        RunKind kind = RunKind::equal;
        qsizetype inputStart = 0;
        qsizetype inputEnd = 0;
        qsizetype outputStart = 0;
        qsizetype outputEnd = 0;
    };

    // Accepting a change puts output[outputStart, outputEnd) where input[inputStart,
    // inputEnd) was. Its runs are runs()[firstRun] onwards: the removed and added runs, and
    // between them the single spaces that kept neighbouring words' edits one change.
    struct Change {
        qsizetype firstRun = 0;
        qsizetype runCount = 0;
        qsizetype inputStart = 0;
        qsizetype inputEnd = 0;
        qsizetype outputStart = 0;
        qsizetype outputEnd = 0;
    };

    TextDiff() = default;

    static TextDiff compute(const QString& input, const QString& output,
                            Precision precision = Precision::bounded);

    const QString& input() const { return m_input; }
    const QString& output() const { return m_output; }
    // Every run in text order; together they rebuild both texts.
    const QList<Run>& runs() const { return m_runs; }
    const QList<Change>& changes() const { return m_changes; }
    bool hasChanges() const { return !m_changes.isEmpty(); }

    // The text of a run: the input's for equal and removed runs, the output's for added.
    QStringView text(const Run& run) const;
    QStringView removedText(const Change& change) const;
    QStringView addedText(const Change& change) const;

    // Tokens (words, spaces, line breaks, punctuation) the edit removes and adds.
    qsizetype removedTokens() const { return m_removedTokens; }
    qsizetype addedTokens() const { return m_addedTokens; }
    // Words on each side and how many of them the edit removes or adds.
    qsizetype inputWords() const { return m_inputWords; }
    qsizetype outputWords() const { return m_outputWords; }
    qsizetype removedWords() const { return m_removedWords; }
    qsizetype addedWords() const { return m_addedWords; }
    // More than two thirds of the words on both sides together are removed or added:
    // a diff says little beside the plain result.
    bool mostlyRewritten() const;

    // The input with the accepted changes applied: accepted[i] for changes()[i], a missing
    // entry counts as rejected. All accepted gives the output, none the input.
    QString withAccepted(const QList<bool>& accepted) const;

private:
    QString m_input;
    QString m_output;
    QList<Run> m_runs;
    QList<Change> m_changes;
    qsizetype m_removedTokens = 0;
    qsizetype m_addedTokens = 0;
    qsizetype m_inputWords = 0;
    qsizetype m_outputWords = 0;
    qsizetype m_removedWords = 0;
    qsizetype m_addedWords = 0;
};

// The result says nothing new: it equals the input once a line break at the end of either
// (LF, CR LF or CR) is set aside.
bool isUnchanged(QStringView input, QStringView output);
