// SPDX-License-Identifier: MIT
#include "app/cli/command_line.h"

#include "app/cli/ai_commands.h"
#include "app/cli/cli_io.h"
#include "app/cli/transform_commands.h"
#include "app/core/settings/preferences_store.h"
#include "app/core/text/text_lines.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"
#include "app_version.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/pricing/pricing_catalog_source.h"
#include "halvark_core/ai/remote_endpoints.h"

#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

const QString kProgram = u"Quellor_Text"_s;

QString helpText()
{
    return u"Usage: Quellor_Text [COMMAND] [OPTION]...\n"
           u"Select text anywhere, transform it, paste it back.\n"
           u"Without a command it starts the desktop app in the tray (Wayland or X11).\n"
           u"\n"
           u"Commands:\n"
           u"  list [--json]                   list every transform: id, name and group\n"
           u"  search QUERY                    rank transforms for QUERY: score and id\n"
           u"  transform ID [--argument TEXT]  run transform ID on standard input and\n"
           u"                                  write the result to standard output (AI\n"
           u"                                  answers as they arrive)\n"
           u"  history [--limit N] [--full]    the most recent transforms: time, id and\n"
           u"                                  input and output lengths (--full: texts too)\n"
           u"  key set PROVIDER                store PROVIDER's API key, read from standard\n"
           u"                                  input, in the desktop keyring\n"
           u"  key clear PROVIDER              remove PROVIDER's API key from the keyring\n"
           u"  models PROVIDER [--image]       the models PROVIDER offers: id, name, price\n"
           u"                                  per million input / output tokens\n"
           u"  usage [--period P]              AI usage and its cost; P is 24h, 7d, 30d or\n"
           u"                                  all (default)\n"
           u"  trigger [--transform ID]        what the hotkey does, for a key the desktop\n"
           u"                                  binds: capture the selection and open the\n"
           u"                                  palette (starting the app if needed), or\n"
           u"                                  apply transform ID (the app must be running)\n"
           u"\n"
           u"Options:\n"
           u"      --json           with list: print a JSON array instead of lines\n"
           u"      --argument TEXT  with transform: the text a transform asks for, such as\n"
           u"                       the language of translate.other\n"
           u"      --provider NAME  with transform: use this AI provider for this run only\n"
           u"      --model ID       with transform: use this model for this run only\n"
           u"      --base-url URL   with transform and models: the provider's server\n"
           u"      --limit N        with history: how many rows (default 50)\n"
           u"      --full           with history: also the input and output texts\n"
           u"      --period P       with usage: 24h, 7d, 30d or all\n"
           u"      --image          with models: image models instead of text models\n"
           u"  -h, --help           display this help and exit\n"
           u"  -V, --version        output version information and exit\n"
           u"\n"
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
    bool image = false;
    std::optional<QString> argument;
    std::optional<QString> limit;
    std::optional<QString> provider;
    std::optional<QString> model;
    std::optional<QString> baseUrl;
    std::optional<QString> period;
};

// "--name VALUE" or "--name=VALUE" at arguments[i]; advances i past a separate value.
std::optional<std::variant<QString, bool>> valueOption(const QStringList& arguments, qsizetype& i,
                                                       QStringView name)
{
    const QString& arg = arguments[i];
    if (arg == name) {
        if (i + 1 >= arguments.size())
            return false;
        return arguments[++i];
    }
    if (arg.startsWith(name) && arg.size() > name.size() && arg[name.size()] == u'=')
        return arg.sliced(name.size() + 1);
    return std::nullopt;
}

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
        } else if (arg == u"--image") {
            invocation.image = true;
        } else if (arg.startsWith(u"--")) {
            const std::pair<const char16_t*, std::optional<QString>*> valued[] = {
                {u"--limit", &invocation.limit},       {u"--argument", &invocation.argument},
                {u"--provider", &invocation.provider}, {u"--model", &invocation.model},
                {u"--base-url", &invocation.baseUrl},  {u"--period", &invocation.period},
            };
            bool matched = false;
            for (const auto& [name, slot] : valued) {
                const auto value = valueOption(arguments, i, QStringView(name));
                if (!value)
                    continue;
                if (std::holds_alternative<bool>(*value))
                    return u"option '"_s + QStringView(name) + u"' requires a value"_s;
                *slot = std::get<QString>(*value);
                matched = true;
                break;
            }
            if (!matched)
                return u"unrecognized option '"_s + arg + u"'"_s;
        } else {
            return u"unrecognized option '"_s + arg + u"'"_s;
        }
    }
    return invocation;
}

} // namespace

bool wantsDesktopApp(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != kLaunchedAtLoginFlag)
            return false;
    }
    return true;
}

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

    if (invocation.command.isNull())
        return usageError(u"missing command"_s);
    const QString& command = invocation.command;
    const auto onlyWith = [&](bool present, const QString& option, QStringList commands) {
        return present && !commands.contains(command)
                   ? std::optional<QString>(u"option '"_s + option + u"' only applies to "_s +
                                            commands.join(u" and "_s))
                   : std::nullopt;
    };
    for (const auto& misuse :
         {onlyWith(invocation.argument.has_value(), u"--argument"_s, {u"transform"_s}),
          onlyWith(invocation.json, u"--json"_s, {u"list"_s}),
          onlyWith(invocation.limit.has_value(), u"--limit"_s, {u"history"_s}),
          onlyWith(invocation.full, u"--full"_s, {u"history"_s}),
          onlyWith(invocation.provider.has_value(), u"--provider"_s, {u"transform"_s}),
          onlyWith(invocation.model.has_value(), u"--model"_s, {u"transform"_s}),
          onlyWith(invocation.baseUrl.has_value(), u"--base-url"_s, {u"transform"_s, u"models"_s}),
          onlyWith(invocation.period.has_value(), u"--period"_s, {u"usage"_s}),
          onlyWith(invocation.image, u"--image"_s, {u"models"_s})}) {
        if (misuse)
            return usageError(*misuse);
    }

    const QStringList commands{u"list"_s, u"search"_s, u"transform"_s, u"history"_s,
                               u"key"_s,  u"models"_s, u"usage"_s};
    if (!commands.contains(command))
        return usageError(u"unknown command '"_s + command + u"'"_s);
    if ((command == u"list" || command == u"history" || command == u"usage") &&
        !invocation.operands.isEmpty())
        return usageError(command + u" takes no operands"_s);
    if (command == u"search" && invocation.operands.size() != 1)
        return usageError(u"search takes one QUERY (quote it if it has spaces)"_s);
    if (command == u"transform" && invocation.operands.size() != 1)
        return usageError(u"transform takes one transform ID"_s);
    if (command == u"models" && invocation.operands.size() != 1)
        return usageError(u"models takes one PROVIDER"_s);
    if (command == u"key" &&
        (invocation.operands.size() != 2 ||
         (invocation.operands[0] != u"set" && invocation.operands[0] != u"clear")))
        return usageError(
            u"use 'key set PROVIDER' (the key on standard input) or 'key clear PROVIDER'"_s);
    int limit = 50;
    if (invocation.limit) {
        bool ok = false;
        limit = invocation.limit->toInt(&ok);
        if (!ok || limit < 1)
            return usageError(u"--limit takes a whole number above zero"_s);
    }
    UsagePeriod period = UsagePeriod::all;
    if (invocation.period) {
        const auto found = usage_period::fromLabel(*invocation.period);
        if (!found)
            return usageError(u"--period takes 24h, 7d, 30d or all"_s);
        period = *found;
    }
    RunOverrides overrides;
    overrides.model = invocation.model;
    overrides.baseUrl = invocation.baseUrl;
    std::optional<AiProvider> namedProvider;
    const std::optional<QString> providerName = command == u"models" ? invocation.operands.value(0)
                                                : command == u"key"  ? invocation.operands.value(1)
                                                                     : invocation.provider;
    if (providerName) {
        QString error;
        namedProvider = providerNamed(*providerName, error);
        if (!namedProvider)
            return usageError(error);
        overrides.provider = namedProvider;
    }
    if (invocation.model && text::trimmed(*invocation.model).isEmpty())
        return usageError(u"--model takes a model id"_s);

    // The user's state: settings, custom presets, the model configuration, the history
    // and usage, prices from the built-in catalogue and the last downloaded feed.
    PreferencesStore store(PreferencesStore::defaultFilePath());
    PricingCatalog pricing;
    PricingCatalogSource pricingSource(pricing, PricingCatalogSource::defaultCacheFile(),
                                       remote_endpoints::pricingFeed());
    pricingSource.loadBundled();
    pricingSource.loadCache();
    StateContainer state;
    state.overridePreferencesStore(&store);
    state.overridePricingCatalog(&pricing);
    state.overridePricingCatalogSource(&pricingSource);

    if (command == u"history")
        return historyCommand(state.historyDaoProvider(), limit, invocation.full);
    if (command == u"key")
        return keyCommand(state.apiKeyStoreProvider(), invocation.operands[0], *namedProvider);
    if (command == u"models")
        return modelsCommand(state, *namedProvider, invocation.baseUrl, invocation.image);
    if (command == u"usage")
        return usageCommand(state.usageRecorderProvider(), period);
    const QList<TransformDefinition>& transforms = state.allTransformsProvider().value();
    if (command == u"list")
        return listCommand(transforms, invocation.json);
    if (command == u"search")
        return searchCommand(transforms, invocation.operands.front());
    applyRunOverrides(state.modelConfigProvider(), overrides);
    return transformCommand(transforms, invocation.operands.front(), invocation.argument,
                            state.transformExecutorProvider(), state.historyDaoProvider());
}
