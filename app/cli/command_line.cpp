// SPDX-License-Identifier: MIT
#include "app/cli/command_line.h"

#include "app/cli/cli_commands.h"
#include "app/cli/cli_io.h"
#include "app/cli/cli_session.h"
#include "app_version.h"

#include <QMap>

#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Turns the program's arguments into either a request for the desktop program or a command that
// runs here and ends with an exit status. Both paths read the same command table, which also
// supplies the help text. On the command-line path, parse splits the arguments without knowing
// which command they belong to, misuse then checks them against the chosen command, and only after
// that is a session made and the command run. Errors come back as texts until runCommandLine
// reports them.
constexpr qsizetype kHelpWidth = 79;
constexpr qsizetype kCommandColumn = 34;

// Appends `text` broken into lines of at most kHelpWidth, the first starting after
// `lead` (padded to `column`), the others indented to `column`.
void appendWrapped(QString& out, const QString& lead, qsizetype column, const QString& text)
{
    QString line = lead;
    // A lead stays on the first line only if two spaces remain before the column: with column 34,
    // 32 characters stay and 33 get a line of their own.
    if (line.size() + 1 >= column) {
        out += line + u'\n';
        line.clear();
    }
    line = line.leftJustified(column);
    bool lineHasWords = false;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The first word of a line is placed whatever its length, so an overlong word sticks out
        // rather than leaving an empty line. From 70 characters, a word of 8 just fits (70 + 1 + 8
        // = 79) and one of 9 wraps.
        if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + u'\n';
            line = QString(column, u' ');
            lineHasWords = false;
        }
        line += (lineHasWords ? u" "_s : QString()) + word;
        lineHasWords = true;
    }
    out += line + u'\n';
}

QString optionLead(const CliOption& option)
{
    return option.takesValue() ? option.name + u' ' + option.valueName : option.name;
}

// Every option of every command, once, with the commands that take it.
struct OptionUse {
    // Points into the command table, at the entry of the first command that has this option.
    const CliOption* option;
    QStringList commands;
};

// Merges options by name in table order, so --base-url appears once, as "with transform and
// models", under the help text of the first.
QList<OptionUse> optionUses()
{
    QList<OptionUse> uses;
    for (const CliCommand& command : cliCommands()) {
        for (const CliOption& option : command.options) {
            auto use = std::find_if(uses.begin(), uses.end(), [&](const OptionUse& u) {
                return u.option->name == option.name;
            });
            if (use == uses.end())
                uses.append({&option, {command.name}});
            else
                use->commands.append(command.name);
        }
    }
    return uses;
}

QString helpText()
{
    QString out = u"Usage: Quellor_Text [COMMAND] [OPTION]...\n"
                  u"Select text anywhere, transform it, paste it back.\n"
                  u"Without a command it starts the desktop app in the tray (Wayland or X11).\n"
                  u"\nCommands:\n"_s;
    for (const CliCommand& command : cliCommands()) {
        QString lead = command.synopsis();
        for (const CliOption& option : command.options)
            lead += u" ["_s + optionLead(option) + u']';
        // Options are shown all or not at all. "history [--limit N] [--full]" has 28 characters
        // and stays; models with its two options has 42 and becomes "models PROVIDER [OPTION]...".
        if (lead.size() + 3 > kCommandColumn && !command.options.isEmpty())
            lead = command.synopsis() + u" [OPTION]..."_s;
        appendWrapped(out, u"  "_s + lead, kCommandColumn, command.help);
    }

    out += u"\nOptions:\n"_s;
    const QList<OptionUse> uses = optionUses();
    qsizetype column = 0;
    // Six for the indent and two for the gap that appendWrapped needs to keep the lead on the same
    // line. The longest lead, "--argument TEXT", has 15 characters, which gives column 23.
    for (const OptionUse& use : uses)
        column = std::max(column, 6 + optionLead(*use.option).size() + 2);
    for (const OptionUse& use : uses) {
        appendWrapped(out, u"      "_s + optionLead(*use.option), column,
                      u"with "_s + use.commands.join(u" and "_s) + u": "_s + use.option->help);
    }
    appendWrapped(out, u"  -h, --help"_s, column, u"display this help and exit"_s);
    appendWrapped(out, u"  -V, --version"_s, column, u"output version information and exit"_s);

    return out + u"\n"
                 u"Input and output are UTF-8; transform adds no newline to its result.\n"
                 u"Providers: openai, anthropic, gemini, grok, openrouter, ollama, lmstudio,\n"
                 u"llamacpp, other. API keys live in the Secret Service keyring (GNOME Keyring,\n"
                 u"KWallet); they are never taken from the command line.\n"
                 u"Custom transforms and translation languages come from the preferences in\n"
                 u"$XDG_CONFIG_HOME/halvark/quellor-text.conf; the history is kept in\n"
                 u"$XDG_DATA_HOME/halvark/quellor-text/quellor_text.db.\n"
                 u"Exit status: 0 on success, 1 when a command fails, 2 on a usage error.\n"_s;
}

QString versionText()
{
    return QStringLiteral(QUELLOR_TEXT_DISPLAY_NAME " " QUELLOR_TEXT_VERSION "\n");
}

// Looks through all commands because an option may come before the command: in "--limit 5
// history", the parser must know that --limit takes a value before it has seen "history". Commands
// sharing an option must therefore agree on whether it takes one.
const CliOption* findOption(QStringView name)
{
    for (const CliCommand& command : cliCommands()) {
        if (const CliOption* option = command.option(name))
            return option;
    }
    return nullptr;
}

// A null command, not merely an empty one, means that no command word was given.
struct Invocation {
    QString command;
    QStringList operands;
    QMap<QString, QString> options;
};

enum class Early { help, version };

// Options may come before or after the command and its operands; "--" ends them.
std::variant<Invocation, Early, QString> parse(const QStringList& arguments)
{
    Invocation invocation;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" counts as a word, as does everything after "--", even if it starts with a
        // dash.
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            if (invocation.command.isNull())
                invocation.command = arg;
            else
                invocation.operands.append(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        // Answered as soon as it is met: a mistake before it is still reported, one after it is
        // not. Right after an option that wants a value, "--help" is taken as that value instead.
        if (arg == u"-h" || arg == u"--help")
            return Early::help;
        if (arg == u"-V" || arg == u"--version")
            return Early::version;
        // Only the first "=" separates, so "--argument=a=b" gives the value "a=b".
        const qsizetype equals = arg.indexOf(u'=');
        const QString name = equals < 0 ? arg : arg.first(equals);
        const CliOption* option = arg.startsWith(u"--") ? findOption(name) : nullptr;
        if (!option)
            return u"unrecognized option '"_s + arg + u"'"_s;
        if (!option->takesValue()) {
            if (equals >= 0)
                return u"option '"_s + name + u"' takes no value"_s;
            // For a switch only the presence of the key counts. A repeated option replaces its
            // earlier value here and below.
            invocation.options.insert(name, QString());
        } else if (equals >= 0) {
            invocation.options.insert(name, arg.sliced(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like, so "--limit -5" reaches the
            // command as "-5" and is judged there.
            invocation.options.insert(name, arguments[++i]);
        } else {
            return u"option '"_s + name + u"' requires a value"_s;
        }
    }
    return invocation;
}

// The usage error of an invocation that does not fit its command, if any.
std::optional<QString> misuse(const CliCommand& command, const Invocation& invocation)
{
    // parse accepted these options because some command has them, not necessarily this one. "list
    // --limit 5" is answered with the commands that do take --limit. Options are checked before
    // operands, so a foreign option is the error reported when both are wrong.
    for (auto it = invocation.options.cbegin(); it != invocation.options.cend(); ++it) {
        if (command.option(it.key()))
            continue;
        for (const OptionUse& use : optionUses()) {
            if (use.option->name == it.key())
                return u"option '"_s + it.key() + u"' only applies to "_s +
                       use.commands.join(u" and "_s);
        }
    }
    if (!command.acceptsOperands(invocation.operands))
        return command.operandError.isEmpty() ? command.defaultOperandError()
                                              : command.operandError;
    return std::nullopt;
}

} // namespace

std::optional<DesktopRequest> desktopRequest(const QStringList& arguments)
{
    DesktopRequest request;
    QStringList words;
    // The login flag is taken out wherever it stands, so the tests below see only the remaining
    // words.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == kLaunchedAtLoginFlag)
            request.launchedAtLogin = true;
        else
            words.append(arguments.at(i));
    }
    if (words.isEmpty())
        return request;
    // The 12 is the length of "--transform=", so "--transform=a.b" yields "a.b" and an empty id is
    // refused. An id that starts with a dash is refused in the two-word form.
    if (words.first() == u"trigger" && !request.launchedAtLogin) {
        // Exactly "trigger" or "trigger --transform ID"; mistakes are the command line's.
        if (words.size() == 3 && words.at(1) == u"--transform" && !words.at(2).isEmpty() &&
            !words.at(2).startsWith(u'-'))
            request.transformId = words.at(2);
        else if (words.size() == 2 && words.at(1).startsWith(u"--transform="_s) &&
                 words.at(1).size() > 12)
            request.transformId = words.at(1).mid(12);
        else if (words.size() != 1)
            return std::nullopt;
        // For plain "trigger" the transform id is still empty here, which tells it from a request
        // to apply one.
        request.trigger = true;
        return request;
    }
    // Options (--help among them) and mistakes are the command line's to answer.
    if (words.first() != u"settings" || request.launchedAtLogin)
        return std::nullopt;
    const QList<CliCommand>& commands = cliCommands();
    const auto settings = std::find_if(commands.begin(), commands.end(),
                                       [](const CliCommand& c) { return c.name == u"settings"; });
    const QStringList operands = words.mid(1);
    for (const QString& word : operands) {
        if (word.startsWith(u'-'))
            return std::nullopt;
    }
    if (settings == commands.end() || !settings->acceptsOperands(operands))
        return std::nullopt;
    // The operand check has already matched a given page against the known ones; "settings" alone
    // gets "general".
    request.settingsPage = operands.value(0, u"general"_s);
    return request;
}

int runCommandLine(const QStringList& arguments)
{
    auto parsed = parse(arguments);
    if (const QString* error = std::get_if<QString>(&parsed))
        return cli_io::usageError(*error);
    if (const Early* early = std::get_if<Early>(&parsed)) {
        cli_io::writeStdout(*early == Early::help ? helpText() : versionText());
        return cli_exit::ok;
    }
    // A reference into parsed, whose lists are moved into the session below, so every check that
    // needs them comes first.
    Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.command.isNull())
        return cli_io::usageError(u"missing command"_s);

    const QList<CliCommand>& commands = cliCommands();
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const CliCommand& c) {
        return c.name == invocation.command;
    });
    if (command == commands.end())
        return cli_io::usageError(u"unknown command '"_s + invocation.command + u"'"_s);
    if (const std::optional<QString> error = misuse(*command, invocation))
        return cli_io::usageError(*error);

    // Reached only with valid operands and options; a row without a run function would otherwise
    // be called through a null pointer.
    if (!command->run) {
        cli_io::writeStderr(u"Quellor_Text: "_s + command->name +
                            u" belongs to the desktop program; start it as Quellor_Text "_s +
                            command->synopsis() + u"\n"_s);
        return cli_exit::failure;
    }
    // The session lives on this stack frame, so state the command opened is closed when this
    // function returns.
    CliSession session(std::move(invocation.operands), std::move(invocation.options));
    return command->run(session);
}
