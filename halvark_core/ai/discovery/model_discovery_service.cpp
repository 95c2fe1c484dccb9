// SPDX-License-Identifier: MIT
#include "halvark_core/ai/discovery/model_discovery_service.h"

#include "app/core/text/text_lines.h"
#include "halvark_core/ai/chat/chat_provider_factory.h"
#include "halvark_core/ai/chat/provider_error.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QPromise>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lists a provider's models for one tier group and remembers each listing. discover() checks the
// API key, looks in m_cache, and otherwise asks a client from m_factory for the listing. select()
// then filters, names, prices and sorts the models before they are cached, while a failure is
// classified and rethrown as a ModelDiscoveryException. Prices pass through pricePerToken(), which
// accepts strings and numbers and turns anything unusable into "no price".
std::optional<double> pricePerToken(const QJsonValue& value)
{
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 17);
    else
        return std::nullopt;
    bool ok = false;
    const double parsed = text::trimmed(text).toString().toDouble(&ok);
    // "nan" and "inf" can parse successfully, so they are ruled out here along with negative
    // values. Zero passes and means a free model.
    if (!ok || !std::isfinite(parsed) || parsed < 0)
        return std::nullopt;
    return parsed;
}

bool isBlank(const std::optional<QString>& text)
{
    return !text || text::trimmed(*text).isEmpty();
}

} // namespace

ModelDiscoveryService::ModelDiscoveryService(QObject* parent)
    : ModelDiscoveryService(
          [](AiProvider provider, const std::optional<QString>& key,
             const std::optional<QString>& baseUrl) {
              return createChatProvider(provider, key, baseUrl);
          },
          parent)
{
}

// discover() calls the factory and uses the client it returns without checking either, so both
// must be valid.
ModelDiscoveryService::ModelDiscoveryService(ClientFactory factory, QObject* parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

// Converts prices per token into prices per million: a prompt price of "0.000003" becomes 3. If
// just one of the two prices is usable, the other counts as 0; with neither there is no rate,
// which keeps "unknown" apart from "free".
std::optional<ModelRate> ModelDiscoveryService::pricingFromModelExtra(const QJsonObject& extra)
{
    const QJsonValue pricing = extra.value(u"pricing");
    if (!pricing.isObject())
        return std::nullopt;
    const std::optional<double> prompt = pricePerToken(pricing.toObject().value(u"prompt"));
    const std::optional<double> completion = pricePerToken(pricing.toObject().value(u"completion"));
    if (!prompt && !completion)
        return std::nullopt;
    return ModelRate{prompt.value_or(0) * 1'000'000, completion.value_or(0) * 1'000'000};
}

// Everything that changes the result is part of the key, including the group, because the cached
// lists are already filtered. A missing key or URL gives the same entry as an empty one.
QString ModelDiscoveryService::cacheKey(AiProvider provider, const std::optional<QString>& apiKey,
                                        const std::optional<QString>& baseUrl, ModelTierGroup group)
{
    // A changed key must give a fresh listing, but the key itself stays out of the map.
    const QString keyPart =
        apiKey && !apiKey->isEmpty()
            ? QString::fromLatin1(
                  QCryptographicHash::hash(apiKey->toUtf8(), QCryptographicHash::Sha256).toHex())
            : QString();
    return ai_provider::key(provider) + u'|' + keyPart + u'|' + baseUrl.value_or(QString()) + u'|' +
           model_tier_group::valueName(group);
}

QList<DiscoveredModel> ModelDiscoveryService::select(AiProvider provider,
                                                     const QList<ListedModel>& listing,
                                                     ModelTierGroup group)
{
    QList<DiscoveredModel> kept;
    for (const ListedModel& listed : listing) {
        QString id = listed.id;
        // Drops the 7 characters of "models/", so "models/abc" becomes "abc". The short id is what
        // the image test, the fallback name and the result use.
        if (provider == AiProvider::gemini && id.startsWith(u"models/"))
            id.remove(0, 7);
        // The image group also accepts a model by its id, for listings that don't mark the kind.
        // The other groups need "chat", so a model can appear in both.
        const bool keep = group == ModelTierGroup::image ? listed.kinds.contains(u"image"_s) ||
                                                               listed.kinds.contains(u"media"_s) ||
                                                               id.toLower().contains(u"image")
                                                         : listed.kinds.contains(u"chat"_s);
        if (!keep)
            continue;
        const bool named = listed.displayName && !text::trimmed(*listed.displayName).isEmpty();
        kept.append({id, named ? *listed.displayName : id, pricingFromModelExtra(listed.extra)});
    }
    // Lower-cased names compared by code units, as the settings list them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const DiscoveredModel& a, const DiscoveredModel& b) {
                         // Names that differ only in case keep the provider's order, as the sort
                         // is stable.
                         return a.displayName.toLower() < b.displayName.toLower();
                     });
    return kept;
}

QFuture<QList<DiscoveredModel>>
ModelDiscoveryService::discover(AiProvider provider, const std::optional<QString>& apiKey,
                                const std::optional<QString>& baseUrl, bool forceRefresh,
                                ModelTierGroup group)
{
    // Reported through the future rather than thrown, so callers handle this failure like one from
    // the request.
    if (ai_provider::info(provider).requiresApiKey && isBlank(apiKey)) {
        const auto kind = ModelDiscoveryErrorKind::missingApiKey;
        return QtFuture::makeExceptionalFuture<QList<DiscoveredModel>>(
            ModelDiscoveryException(kind, model_discovery_error::messageFor(kind, provider, {})));
    }
    const QString key = cacheKey(provider, apiKey, baseUrl, group);
    // A forced refresh skips only the lookup; its result still replaces the cached entry.
    if (!forceRefresh) {
        if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
            QPromise<QList<DiscoveredModel>> done;
            done.start();
            done.addResult(*cached);
            done.finish();
            return done.future();
        }
    }
    // The client lives until its listing has ended.
    const std::shared_ptr<ChatClient> client = m_factory(provider, apiKey, baseUrl);
    // With `this` as context, both continuations run in this object's thread, so m_cache is
    // written there whichever thread finishes the listing.
    return client->listModels()
        .then(this,
              [this, client, provider, group, key](const QList<ListedModel>& listing) {
                  QList<DiscoveredModel> models = select(provider, listing, group);
                  // Reached only on success, so a failure is not cached and the next call asks
                  // again. An empty list is cached like any other.
                  m_cache.insert(key, models);
                  return models;
              })
        .onFailed(this, [client, provider]() -> QList<DiscoveredModel> {
            // Called while the listing's exception is being handled: look at it again.
            QString text;
            try {
                throw;
            } catch (const ModelDiscoveryException&) {
                // Already has its kind and user text; classifying it again would wrap one message
                // in another.
                throw;
            } catch (const ChatError& error) {
                text = error.message();
            } catch (const std::exception& error) {
                text = QString::fromUtf8(error.what());
            } catch (...) {
                text = u"unknown error"_s;
            }
            // A text with "(403)" becomes unauthorized, and the user is told to check the API key.
            const auto kind = model_discovery_error::classify(text);
            throw ModelDiscoveryException(kind,
                                          model_discovery_error::messageFor(kind, provider, text));
        });
}
