// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/clipboard_access.h"

#include <QByteArray>

// Reads every format of the CLIPBOARD selection on a connection of its own, so a slow or
// hung owner holds up neither Qt's connection nor its thread. Blocks the calling thread
// until every format arrived or deadlineMs passed: run it on a worker thread.
//
// All formats are asked for at once, each into a property of its own, so a format that
// never comes costs the others nothing. Large formats arrive in INCR pieces. Plain text
// is kept as "text/plain" (from UTF8_STRING first), other formats under their own names.
ClipboardSnapshot readX11Clipboard(const QByteArray& displayName, int deadlineMs);
