#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Standard streams for the command line, in UTF-8 and without any added newline.
namespace cli_io {

// Writes everything or returns false (for example on a closed pipe).
bool writeStdout(QByteArrayView bytes);
bool writeStdout(const QString& text);
void writeStderr(const QString& text);

// Reads standard input to its end; nothing when reading fails.
std::optional<QByteArray> readAllStdin();

} // namespace cli_io
