// SPDX-License-Identifier: MIT
#pragma once

enum class Brightness { light, dark };
