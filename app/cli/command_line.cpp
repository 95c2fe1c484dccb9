#include "app/cli/command_line.h"

#include "app/cli/cli_io.h"
#include "app/cli/transform_commands.h"
#include "app/core/settings/preferences_store.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app_version.h"

#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = u"Quellor_Text"_s;

QString helpText()
{
    return u"Usage: Quellor_Text [COMMAND] [OPTION]...\n"
           u"Select text anywhere, transform it, paste it back.\n"
           u"\n"
           u"Commands:\n"
           u"  list [--json]                   list every transform: id, name and group\n"
           u"  search QUERY                    rank transforms for QUERY: score and id\n"
           u"  transform ID [--argument TEXT]  run transform ID on standard input and\n"
           u"                                  write the result to standard output\n"
           u"  history [--limit N] [--full]    the most recent transforms: time, id and\n"
           u"                                  input and output lengths (--full: texts too)\n"
           u"\n"
           u"Options:\n"
           u"      --json           with list: print a JSON array instead of lines\n"
           u"      --argument TEXT  with transform: the text a transform asks for, such as\n"
           u"                       the language of translate.other\n"
           u"      --limit N        with history: how many rows (default 50)\n"
           u"      --full           with history: also the input and output texts\n"
           u"  -h, --help           display this help and exit\n"
           u"  -V, --version        output version information and exit\n"
           u"\n"
           u"Input and output are UTF-8; transform adds no newline to its result.\n"
           u"Custom transforms and translation languages come from the preferences in\n"
           u"$XDG_CONFIG_HOME/halvark/quellor-text.conf; the history is kept in\n"
           u"$XDG_DATA_HOME/halvark/quellor-text/quellor_text.db.\n"
           u"Exit status: 0 on success, 1 when a command fails, 2 on a usage error.\n"_s;
}

QString versionText()
{
    return QStringLiteral(QUELLOR_TEXT_DISPLAY_NAME " " QUELLOR_TEXT_VERSION "\n");
}

int usageError(const QString& message)
{
    cli_io::writeStderr(kProgram + u": "_s + message + u"\nTry '"_s + kProgram +
                        u" --help' for more information.\n"_s);
    return cli_exit::usage;
}

struct Invocation {
    QString command;
    QStringList operands;
    bool json = false;
    bool full = false;
    std::optional<QString> argument;
    std::optional<QString> limit;
};

enum class Early { help, version };

std::variant<Invocation, Early, QString> parse(const QStringList& arguments)
{
    Invocation invocation;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == u"-") {
            if (invocation.command.isNull())
                invocation.command = arg;
            else
                invocation.operands.append(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
        } else if (arg == u"-h" || arg == u"--help") {
            return Early::help;
        } else if (arg == u"-V" || arg == u"--version") {
            return Early::version;
        } else if (arg == u"--json") {
            invocation.json = true;
        } else if (arg == u"--full") {
            invocation.full = true;
        } else if (arg == u"--limit") {
            if (i + 1 >= arguments.size())
                return u"option '--limit' requires a value"_s;
            invocation.limit = arguments[++i];
        } else if (arg.startsWith(u"--limit=")) {
            invocation.limit = arg.sliced(qsizetype(sizeof("--limit=") - 1));
        } else if (arg == u"--argument") {
            if (i + 1 >= arguments.size())
                return u"option '--argument' requires a value"_s;
            invocation.argument = arguments[++i];
        } else if (arg.startsWith(u"--argument=")) {
            invocation.argument = arg.sliced(qsizetype(sizeof("--argument=") - 1));
        } else {
            return u"unrecognized option '"_s + arg + u"'"_s;
        }
    }
    return invocation;
}

} // namespace

int runCommandLine(const QStringList& arguments)
{
    const auto parsed = parse(arguments);
    if (const QString* error = std::get_if<QString>(&parsed))
        return usageError(*error);
    if (const Early* early = std::get_if<Early>(&parsed)) {
        cli_io::writeStdout(*early == Early::help ? helpText() : versionText());
        return cli_exit::ok;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);

    if (invocation.command.isNull()) {
        cli_io::writeStdout(u"The Quellor Text desktop app (tray, hotkeys and palette) is not "
                            u"part of this build yet.\nThe commands below work today.\n\n"_s +
                            helpText());
        return cli_exit::ok;
    }
    const QString& command = invocation.command;
    if (command != u"transform" && invocation.argument)
        return usageError(u"option '--argument' only applies to transform"_s);
    if (command != u"list" && invocation.json)
        return usageError(u"option '--json' only applies to list"_s);
    if (command != u"history" && (invocation.limit || invocation.full))
        return usageError(u"options '--limit' and '--full' only apply to history"_s);

    const bool known = command == u"list" || command == u"search" || command == u"transform" ||
                       command == u"history";
    if (!known)
        return usageError(u"unknown command '"_s + command + u"'"_s);
    if (command == u"list" && !invocation.operands.isEmpty())
        return usageError(u"list takes no operands"_s);
    if (command == u"search" && invocation.operands.size() != 1)
        return usageError(u"search takes one QUERY (quote it if it has spaces)"_s);
    if (command == u"transform" && invocation.operands.size() != 1)
        return usageError(u"transform takes one transform ID"_s);
    if (command == u"history" && !invocation.operands.isEmpty())
        return usageError(u"history takes no operands"_s);
    int limit = 50;
    if (invocation.limit) {
        bool ok = false;
        limit = invocation.limit->toInt(&ok);
        if (!ok || limit < 1)
            return usageError(u"--limit takes a whole number above zero"_s);
    }

    // The user's state: custom presets, translation languages and the history.
    PreferencesStore store(PreferencesStore::defaultFilePath());
    StateContainer state;
    state.overridePreferencesStore(&store);
    if (command == u"history")
        return historyCommand(state.historyDaoProvider(), limit, invocation.full);
    const QList<TransformDefinition>& transforms = state.allTransformsProvider().value();
    if (command == u"list")
        return listCommand(transforms, invocation.json);
    if (command == u"search")
        return searchCommand(transforms, invocation.operands.front());
    return transformCommand(transforms, invocation.operands.front(), invocation.argument,
                            state.historyDaoProvider());
}
