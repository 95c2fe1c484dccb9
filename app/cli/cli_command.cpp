// SPDX-License-Identifier: MIT
#include "app/cli/cli_command.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Answers the questions the parser and the help ask of one row of the command table: which options
// it takes, how its usage reads, and whether the words given fit its operands. Nothing is changed
// here, so the answers depend on the row alone.
const CliOption* CliCommand::option(QStringView optionName) const
{
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const CliOption& o) { return o.name == optionName; });
    // Points into this command's own list, so it is valid only while the command lives.
    return found == options.end() ? nullptr : &*found;
}

QString CliCommand::synopsis() const
{
    QString text = name;
    for (const CliOperand& operand : operands) {
        const QString word = operand.choices.isEmpty() ? operand.name : operand.choices.join(u'|');
        text += u' ' + (operand.optional ? u'[' + word + u']' : word);
    }
    return text;
}

bool CliCommand::acceptsOperands(const QStringList& words) const
{
    const auto required = std::count_if(operands.begin(), operands.end(),
                                        [](const CliOperand& o) { return !o.optional; });
    if (words.size() < required || words.size() > operands.size())
        return false;
    // Words pair with operands by position, which works because the optional ones come last.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringList& choices = operands[i].choices;
        if (!choices.isEmpty() && !choices.contains(words[i]))
            return false;
    }
    return true;
}

QString CliCommand::defaultOperandError() const
{
    if (operands.isEmpty())
        return name + u" takes no operands"_s;
    return u"use '"_s + synopsis() + u"'"_s;
}
