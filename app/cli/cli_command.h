// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CliSession;

// A word a command takes after its name.
struct CliOperand {
    QString name{};        // as the help shows it: "PROVIDER"
    QStringList choices{}; // when not empty, the only words accepted ("set", "clear")
    bool optional = false; // optional operands come after the required ones
};

// An option of a command: a switch ("--json") or one with a value ("--limit N" or
// "--limit=N"). Commands that share an option give it the same value name and help.
struct CliOption {
    QString name;
    QString valueName; // empty for a switch
    QString help{};

    bool takesValue() const { return !valueName.isEmpty(); }
};

// One command of the command line. Adding a command is adding one of these to the
// table in cli_commands.cpp: the parser, the checks and --help all read it from there.
struct CliCommand {
    QString name;
    QList<CliOperand> operands{};
    QList<CliOption> options{};
    QString help{};
    // The usage error when the operands do not fit; without it one is made from the operands.
    QString operandError{};
    // Runs once the operands and options have been checked; returns the exit status. A
    // command without one belongs to the desktop program: the host starts it (or hands the
    // request to the copy that runs) before the command line is reached.
    int (*run)(CliSession& session) = nullptr;

    const CliOption* option(QStringView optionName) const;
    // "key set|clear PROVIDER": the name and the operands.
    QString synopsis() const;
    // The words after the name fit the operands: their number and their choices.
    bool acceptsOperands(const QStringList& words) const;
    QString defaultOperandError() const;
};
