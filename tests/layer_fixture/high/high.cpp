// SPDX-License-Identifier: MIT
#include "high.h"

#include "low/low.h"

int high()
{
    return low();
}
