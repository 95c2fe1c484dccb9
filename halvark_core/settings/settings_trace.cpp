// SPDX-License-Identifier: MIT
#include "halvark_core/settings/settings_trace.h"

#include <QDebug>

namespace settings_trace {

// Logs steps only if an environment variable, looked up once at the first call, is set, even to
// nothing.
bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("QUELLOR_TRACE_SETTINGS");
    return on;
}

void step(const QString& what)
{
    if (enabled())
        qInfo().noquote() << QStringLiteral("settings: ") + what;
}

} // namespace settings_trace
