#pragma once

#include "app/core/transforms/transform_definition.h"

#include <QList>
#include <QString>

#include <optional>

namespace cli_exit {
inline constexpr int ok = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 2;
} // namespace cli_exit

// One line per transform: id, name and group label separated by tabs; or a JSON array.
int listCommand(const QList<TransformDefinition>& transforms, bool json);

// One line per match: score and id separated by a tab, best first.
int searchCommand(const QList<TransformDefinition>& transforms, const QString& query);

class HistoryDao;

// Reads standard input as UTF-8, runs the transform and writes its result byte-exact; a
// successful instant run is recorded in the history.
int transformCommand(const QList<TransformDefinition>& transforms, const QString& id,
                     const std::optional<QString>& argument, HistoryDao& history);

// The most recent history rows, one a line: time, transform id, input and output
// lengths, and with `full` the two texts (JSON-escaped so each row stays one line).
int historyCommand(HistoryDao& history, int limit, bool full);
