// SPDX-License-Identifier: MIT
#include "app/cli/ai_commands.h"

#include "app/cli/cli_io.h"
#include "app/core/exception_text.h"
#include "app/core/text/text_lines.h"
#include "app/providers/model_config_notifier.h"
#include "app/providers/state_container.h"
#include "halvark_core/ai/discovery/model_discovery_service.h"
#include "halvark_core/ai/pricing/pricing_catalog.h"
#include "halvark_core/ai/remote_endpoints.h"
#include "halvark_core/api_keys/api_key_store.h"
#include "halvark_core/usage/usage_recorder.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using cli_io::fail;

namespace {

// Carries out the command-line actions around AI providers: storing or clearing a key, listing
// models and reporting usage, plus changing the configuration for a single run. Each command waits
// for its futures through cli_io::awaitFuture and returns an exit status; a failure thrown on the
// way becomes the message given to fail(). providerNamed() turns the user's word into the provider
// that the others work with. The order of this list is the order of the names in its error
// message.
const QList<AiProvider> kProviders{AiProvider::openai,   AiProvider::anthropic,  AiProvider::gemini,
                                   AiProvider::grok,     AiProvider::openrouter, AiProvider::ollama,
                                   AiProvider::lmstudio, AiProvider::llamacpp,   AiProvider::other};

// The text of whatever a future failed with; a listing's failure without its kind.
QString failureText()
{
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // within a catch block; elsewhere a bare throw ends the program.
    try {
        throw;
    } catch (const ModelDiscoveryException& error) {
        return error.message();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
}

} // namespace

std::optional<AiProvider> providerNamed(const QString& name, QString& error)
{
    // Lower-cased first, so "OpenAI" and "openai" are the same. `error` is written only when
    // nothing matches, and then quotes the name as it was typed.
    if (const auto provider = ai_provider::fromKey(name.toLower()))
        return provider;
    QStringList names;
    for (AiProvider provider : kProviders)
        names.append(ai_provider::key(provider));
    error = u"unknown provider '"_s + name + u"'; one of: "_s + names.join(u", "_s);
    return std::nullopt;
}

// Works on a copy and replaces the session's configuration once at the end. The provider must come
// first, because the address below is applied to whichever provider is active by then.
void applyRunOverrides(ModelConfigNotifier& config, const RunOverrides& overrides)
{
    if (!overrides.any())
        return;
    ModelConfig value = config.value();
    if (overrides.provider)
        value = value.withProvider(*overrides.provider);
    if (overrides.model) {
        // The one model given is set for every tier, so the run uses it whichever tier a task asks
        // for.
        for (ModelTier tier : model_tier::all())
            value = value.withModel(tier, *overrides.model);
    }
    // A provider whose server is fixed takes the address the way its environment variable
    // would give it; the others keep theirs in the configuration.
    if (overrides.baseUrl &&
        !remote_endpoints::replaceForThisProcess(value.activeProvider, *overrides.baseUrl))
        value = value.withBaseUrl(*overrides.baseUrl);
    config.replaceForSession(value);
}

// The key comes from standard input rather than an argument. Clearing returns before that read, so
// it does not wait for input.
int keyCommand(ApiKeyStore& keys, const QString& action, AiProvider provider)
{
    const AiProviderInfo& info = ai_provider::info(provider);
    if (!info.acceptsApiKey)
        return fail(info.displayName + u" does not use an API key"_s);
    try {
        if (action == u"clear") {
            cli_io::awaitFuture(keys.clearKey(provider)).waitForFinished();
            return cli_exit::ok;
        }
        std::variant<QString, cli_io::InputError> input = cli_io::readStdinText();
        if (std::holds_alternative<cli_io::InputError>(input))
            return fail(u"cannot read the key from standard input as UTF-8 text"_s);
        // A key is one line: the line break that echo or a terminal adds is not part of it.
        QString key = std::get<QString>(input);
        // Removes every trailing break, of either kind: "abc\r\n" loses "\n", then "\r", and
        // leaves "abc".
        while (key.endsWith(u'\n') || key.endsWith(u'\r'))
            key.chop(1);
        // Trimming serves only this test; a key that passes is stored with any spaces it has.
        if (text::trimmed(key).isEmpty())
            return fail(u"no key on standard input; to remove the key use 'key clear "_s +
                        info.key + u"'"_s);
        // Trailing breaks are gone by now, so a line feed found here lies inside the text.
        if (key.contains(u'\n'))
            return fail(u"the key must be a single line"_s);
        // Waiting also rethrows a failure of the store, which the catch below turns into a
        // message; without it the command would report success too early.
        cli_io::awaitFuture(keys.setKey(provider, key)).waitForFinished();
        return cli_exit::ok;
    } catch (...) {
        return fail(failureText());
    }
}

int modelsCommand(StateContainer& state, AiProvider provider, const std::optional<QString>& baseUrl,
                  bool image)
{
    const AiProviderInfo& info = ai_provider::info(provider);
    try {
        std::optional<QString> key;
        if (info.acceptsApiKey) {
            // For a provider that must have a key, a failed read stays a failure and is thrown by
            // result() below. Where the key is optional, a store error counts as no key.
            QFuture<std::optional<QString>> read = state.apiKeyStoreProvider().getKey(provider);
            // A server that needs no key is listed even when the keyring cannot be read.
            if (!info.requiresApiKey)
                read = read.onFailed([](const KeyStoreError&) { return std::optional<QString>(); });
            key = cli_io::awaitFuture(read).result();
        }
        // The server the settings keep for this provider, unless one is given.
        if (baseUrl)
            remote_endpoints::replaceForThisProcess(provider, *baseUrl);
        // An address given on the command line wins. Otherwise the configuration is viewed as if
        // this provider were active, without changing the one in use.
        const std::optional<QString> server =
            baseUrl ? baseUrl
                    : state.modelConfigProvider().value().withProvider(provider).effectiveBaseUrl();
        const QList<DiscoveredModel> models =
            cli_io::awaitFuture(state.modelDiscoveryServiceProvider().discover(
                                    provider, key, server, true,
                                    image ? ModelTierGroup::image : ModelTierGroup::textVision))
                .result();
        const PricingCatalog& pricing = state.pricingCatalogProvider();
        QString out;
        for (const DiscoveredModel& model : models) {
            // The rate that came with the listing goes before the catalog's.
            const std::optional<ModelRate> rate =
                model.rate ? model.rate : pricing.rateFor(provider, model.id);
            // One line per model with three tab-separated columns. Local models read "Free"
            // whatever the rate; an unknown rate leaves the last column empty but keeps its tab,
            // so scripts can rely on the columns.
            out += model.id + u'\t' + model.displayName + u'\t' +
                   (info.isLocal ? u"Free"_s
                    : rate       ? rate->label()
                                 : QString()) +
                   u'\n';
        }
        return cli_io::writeOrFail(out);
    } catch (...) {
        return fail(failureText());
    }
}

int usageCommand(UsageRecorder& recorder, UsagePeriod period)
{
    QList<UsageEvent> events;
    try {
        events = cli_io::awaitFuture(recorder.query(usage_period::cutoff(period))).result();
    } catch (...) {
        return fail(failureText());
    }
    // An empty period is not an error: it gets a sentence instead of a report full of zeros.
    if (events.isEmpty())
        return cli_io::writeOrFail(u"No API usage recorded yet.\n"_s);
    const UsageSummary summary = UsageSummary::of(events);
    QString out = u"Period: "_s + usage_period::label(period) + u"\nTotal cost: "_s +
                  formatCost(summary.total.cost) + u"\nInput tokens: "_s +
                  formatTokens(summary.total.inputTokens) + u"\nOutput tokens: "_s +
                  formatTokens(summary.total.outputTokens) + u"\n"_s;
    // Both breakdowns share this layout: a blank line, the title, then one indented line per
    // bucket with a tab before its figures.
    const auto section = [&out](const QString& title, const QList<UsageBucket>& buckets) {
        out += u'\n' + title + u'\n';
        for (const UsageBucket& bucket : buckets)
            out += u"  "_s + bucket.key + u'\t' + formatBucket(bucket) + u'\n';
    };
    section(u"By Task"_s, summary.byTask);
    section(u"By Model"_s, summary.byModel);
    return cli_io::writeOrFail(out);
}
