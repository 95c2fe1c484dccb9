// SPDX-License-Identifier: MIT
#include "low/low.h"

#include "high/high.h"
#include "stray.h"

// Depends on high/high.h and on stray.h, outside both folders.
int low()
{
    return high() + stray();
}
