#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

// Standard streams for the command line, in UTF-8 and without any added newline.
namespace cli_io {

// Writes everything or returns false (for example on a closed pipe). Text goes out in
// UTF-8, converted piece by piece so a large result is never held twice.
bool writeStdout(QByteArrayView bytes);
bool writeStdout(const QString& text);
void writeStderr(const QString& text);

enum class InputError { unreadable, notUtf8 };

// Reads standard input to its end as strict UTF-8.
std::variant<QString, InputError> readStdinText();

} // namespace cli_io
