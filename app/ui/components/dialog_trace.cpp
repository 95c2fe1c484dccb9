// SPDX-License-Identifier: MIT
#include "app/ui/components/dialog_trace.h"

#include <QDebug>

namespace dialog_trace {

// Writes dialog steps to Qt's info log, gated by an environment variable read once, on the first
// call.
bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("QUELLOR_TRACE_DIALOGS");
    return on;
}

void step(const QString& what)
{
    if (enabled())
        qInfo().noquote() << QStringLiteral("dialog: ") + what;
}

} // namespace dialog_trace
