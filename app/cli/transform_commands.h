// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>

#include <optional>

// One line per transform: id, name and group label separated by tabs; or a JSON array.
int listCommand(const QList<TransformDefinition>& transforms, bool json);

// One line per match: score and id separated by a tab, best first.
int searchCommand(const QList<TransformDefinition>& transforms, const QString& query);

class HistoryDao;
class TransformExecutor;

// How a run's result is written: the result itself, or what it changed.
struct TransformOutputForm {
    // The input with the result's changes marked in git's plain word-diff form.
    bool diff = false;
    // The marks in git's colours.
    bool colour = false;
};

// Reads standard input as UTF-8, runs the transform and writes its result byte-exact, an
// AI answer as it arrives (a diff once the answer is complete); a successful run is
// recorded in the history. A failed run (an instant transform's bad input included)
// exits 1 with the reason on stderr.
int transformCommand(const QList<TransformDefinition>& transforms, const QString& id,
                     const std::optional<QString>& argument, const TransformExecutor& executor,
                     HistoryDao& history, TransformOutputForm form = {});

// The most recent history rows, one a line: time, transform id, input and output
// lengths, and with `full` the two texts (JSON-escaped so each row stays one line).
int historyCommand(HistoryDao& history, int limit, bool full);
