// SPDX-License-Identifier: MIT
#include "halvark_core/settings/settings_trace.h"

void settingsTrace(const QString& step)
{
    static const bool enabled = qEnvironmentVariableIsSet("QUELLOR_TRACE_SETTINGS");
    if (enabled)
        qInfo("[Quellor Text] settings: %s", qUtf8Printable(step));
}
