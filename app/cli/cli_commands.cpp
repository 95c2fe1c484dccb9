// SPDX-License-Identifier: MIT
#include "app/cli/cli_commands.h"

#include "app/cli/ai_commands.h"
#include "app/cli/cli_io.h"
#include "app/cli/cli_session.h"
#include "app/cli/transform_commands.h"
#include "app/core/settings/preferences_category.h"
#include "app/core/text/text_lines.h"
#include "app/providers/state_container.h"
#include "app/providers/transform_list_holders.h"

using namespace Qt::StringLiterals;

namespace {

// Holds the command table and the functions its rows run. The command line checks the operands
// against a row before calling its function, so these functions index operands without testing
// that they exist. Each then turns option texts into typed values, answers a bad one with the
// usage status, and passes the rest to the command that does the work. Values are checked before
// session.state() is called, because the first such call opens the user's stored data and a usage
// error should not need it.
const QList<TransformDefinition>& allTransforms(CliSession& session)
{
    return session.state().allTransformsProvider().value();
}

int runList(CliSession& session)
{
    return listCommand(allTransforms(session), session.has(u"--json"_s));
}

// The table allows exactly one operand, so a query with spaces has to arrive quoted as a single
// word; two words are refused before this runs.
int runSearch(CliSession& session)
{
    return searchCommand(allTransforms(session), session.operand(0));
}

int runTransform(CliSession& session)
{
    // A field left unset keeps the stored configuration, so only the options really given are
    // filled in.
    RunOverrides overrides;
    overrides.model = session.value(u"--model"_s);
    overrides.baseUrl = session.value(u"--base-url"_s);
    if (const std::optional<QString> name = session.value(u"--provider"_s)) {
        QString error;
        overrides.provider = providerNamed(*name, error);
        if (!overrides.provider)
            return cli_io::usageError(error);
    }
    // An option given as "--model=" is present with an empty text, which differs from not being
    // given at all. Trimming is for this test only; the model id goes on as typed.
    if (overrides.model && text::trimmed(*overrides.model).isEmpty())
        return cli_io::usageError(u"--model takes a model id"_s);
    TransformOutputForm form;
    form.diff = session.has(u"--diff"_s);
    const std::optional<QString> colour = session.value(u"--color"_s);
    // Tested before the value itself, so even "--color never" is an error without --diff.
    if (colour && !form.diff)
        return cli_io::usageError(u"--color applies to --diff only"_s);
    // Only auto, or no option, looks at the terminal; "always" colours a diff sent to a pipe or
    // file too. "never" matches no branch and leaves the form's colour as it was created.
    if (!colour || *colour == u"auto")
        form.colour = form.diff && cli_io::stdoutShowsColour();
    else if (*colour == u"always")
        form.colour = true;
    else if (*colour != u"never")
        return cli_io::usageError(u"--color takes auto, always or never"_s);
    // The overrides go in as a separate step before the executor is asked for, so the model
    // configuration already carries them when the transform starts.
    StateContainer& state = session.state();
    applyRunOverrides(state.modelConfigProvider(), overrides);
    return transformCommand(allTransforms(session), session.operand(0),
                            session.value(u"--argument"_s), state.transformExecutorProvider(),
                            state.historyDaoProvider(), form);
}

// The default of 50 is also stated in the help of --limit in the table below; change both
// together.
int runHistory(CliSession& session)
{
    int limit = 50;
    if (const std::optional<QString> given = session.value(u"--limit"_s)) {
        bool ok = false;
        // toInt clears ok for an empty text, for "12x" and for a number too large for int, such as
        // 3000000000. Zero and negative numbers do convert, so they need the second test.
        limit = given->toInt(&ok);
        if (!ok || limit < 1)
            return cli_io::usageError(u"--limit takes a whole number above zero"_s);
    }
    return historyCommand(session.state().historyDaoProvider(), limit, session.has(u"--full"_s));
}

// ACTION is already known to be "set" or "clear", since the table lists those choices. PROVIDER
// has no choices in the table, so its name is checked here.
int runKey(CliSession& session)
{
    QString error;
    const std::optional<AiProvider> provider = providerNamed(session.operand(1), error);
    if (!provider)
        return cli_io::usageError(error);
    return keyCommand(session.state().apiKeyStoreProvider(), session.operand(0), *provider);
}

// The base URL is passed on as an optional, so modelsCommand can tell "not given" from a given
// address.
int runModels(CliSession& session)
{
    QString error;
    const std::optional<AiProvider> provider = providerNamed(session.operand(0), error);
    if (!provider)
        return cli_io::usageError(error);
    return modelsCommand(session.state(), *provider, session.value(u"--base-url"_s),
                         session.has(u"--image"_s));
}

int runUsage(CliSession& session)
{
    // The default has to agree with the help of --period, which names "all".
    UsagePeriod period = UsagePeriod::all;
    if (const std::optional<QString> given = session.value(u"--period"_s)) {
        const std::optional<UsagePeriod> found = usage_period::fromLabel(*given);
        if (!found)
            return cli_io::usageError(u"--period takes 24h, 7d, 30d or all"_s);
        period = *found;
    }
    return usageCommand(session.state().usageRecorderProvider(), period);
}

// Shared by transform and models. The parser and the help look options up by name and use the
// first one found, so both commands need the same value name and help. As an object with run-time
// initialisation it may not exist yet while another file's globals are being set up, so
// cliCommands() must not first be called from there.
const CliOption kBaseUrl{u"--base-url"_s, u"URL"_s,
                         u"the provider's server for this run only (for OpenAI, Anthropic, "
                         u"Gemini and xAI too: a proxy or a compatible server)"_s};

// Built from the preferences categories, so a category added to preferences_category::all()
// becomes an accepted page, and shows in the synopsis, without a change to the table.
QStringList settingsPages()
{
    QStringList pages;
    for (const PreferencesCategory category : preferences_category::all())
        pages.append(preferences_category::valueName(category));
    return pages;
}

} // namespace

const QList<CliCommand>& cliCommands()
{
    // Built once, on the first call, and constant from then on. The parser and the help keep
    // pointers to options inside it, which stay valid because the list is never changed or
    // destroyed before the program ends. A value name decides how an option is parsed: with one it
    // takes a value, with {} it is a switch.
    static const QList<CliCommand> commands{
        {.name = u"list"_s,
         .options = {{u"--json"_s, {}, u"print a JSON array instead of lines"_s}},
         .help = u"list every transform: id, name and group"_s,
         .run = runList},
        {.name = u"search"_s,
         .operands = {{.name = u"QUERY"_s}},
         .help = u"rank transforms for QUERY: score and id"_s,
         .operandError = u"search takes one QUERY (quote it if it has spaces)"_s,
         .run = runSearch},
        {.name = u"transform"_s,
         .operands = {{.name = u"ID"_s}},
         .options = {{u"--argument"_s, u"TEXT"_s,
                      u"the text a transform asks for, such as the language of "
                      u"translate.other"_s},
                     {u"--provider"_s, u"NAME"_s, u"use this AI provider for this run only"_s},
                     {u"--model"_s, u"ID"_s, u"use this model for this run only"_s},
                     kBaseUrl,
                     {u"--diff"_s,
                      {},
                      u"print what the transform changed instead of its result, in git's "
                      u"word-diff form: the input with [-removed-] and {+added+} text (an AI "
                      u"answer once it is complete)"_s},
                     {u"--color"_s, u"WHEN"_s,
                      u"colour the --diff marks as git does: auto (when standard output is a "
                      u"terminal, the default), always or never"_s}},
         .help = u"run transform ID on standard input and write the result to standard "
                 u"output (AI answers as they arrive)"_s,
         .operandError = u"transform takes one transform ID"_s,
         .run = runTransform},
        {.name = u"history"_s,
         .options = {{u"--limit"_s, u"N"_s, u"how many rows (default 50)"_s},
                     {u"--full"_s, {}, u"also the input and output texts"_s}},
         .help = u"the most recent transforms: time, id and input and output lengths"_s,
         .run = runHistory},
        {.name = u"key"_s,
         .operands = {{.name = u"ACTION"_s, .choices = {u"set"_s, u"clear"_s}},
                      {.name = u"PROVIDER"_s}},
         .help = u"set: store PROVIDER's API key, read from standard input, in the desktop "
                 u"keyring; clear: remove it"_s,
         .operandError = u"use 'key set PROVIDER' (the key on standard input) or 'key clear "
                         u"PROVIDER'"_s,
         .run = runKey},
        {.name = u"models"_s,
         .operands = {{.name = u"PROVIDER"_s}},
         .options = {{u"--image"_s, {}, u"image models instead of text models"_s}, kBaseUrl},
         .help = u"the models PROVIDER offers: id, name, price per million input / output "
                 u"tokens"_s,
         .operandError = u"models takes one PROVIDER"_s,
         .run = runModels},
        {.name = u"usage"_s,
         .options = {{u"--period"_s, u"P"_s, u"24h, 7d, 30d or all (default)"_s}},
         .help = u"AI usage and its cost: totals, by task and by model"_s,
         .run = runUsage},
        // The desktop program's: no run of its own (see desktopRequest).
        {.name = u"settings"_s,
         .operands = {{.name = u"PAGE"_s, .choices = settingsPages(), .optional = true}},
         .help = u"open Settings on PAGE (general when none is given) in the running Quellor "
                 u"Text, starting it when none runs"_s},
        {.name = u"hotkeys"_s,
         .operands = {{.name = u"ACTION"_s, .choices = {u"bind"_s, u"unbind"_s}}},
         .help = u"bind: add the hotkeys to the desktop's own keyboard shortcuts (GNOME), each "
                 u"running `trigger`, and print where each went (on sway, the config lines to "
                 u"add); unbind: remove ours"_s},
        {.name = u"trigger"_s,
         .options = {{u"--transform"_s, u"ID"_s,
                      u"apply transform ID instead of opening the palette"_s}},
         .help = u"what the hotkey does, for a key the desktop binds (Wayland): capture the "
                 u"selection and open the palette in the running Quellor Text, starting it "
                 u"when none runs; with --transform, apply that transform (it must be "
                 u"running)"_s},
    };
    return commands;
}
