// SPDX-License-Identifier: MIT
#pragma once

#include "app/cli/cli_command.h"

#include <QList>

// Every command of the command line, in the order --help lists them.
const QList<CliCommand>& cliCommands();
