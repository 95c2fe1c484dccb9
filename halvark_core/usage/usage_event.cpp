// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_event.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

QJsonObject UsageEvent::toJson() const
{
    QJsonObject json;
    json.insert(u"timestamp"_s, timestamp.toString(Qt::ISODateWithMs));
    json.insert(u"provider"_s, ai_provider::key(provider));
    json.insert(u"modelId"_s, modelId);
    json.insert(u"inputTokens"_s, inputTokens);
    json.insert(u"outputTokens"_s, outputTokens);
    json.insert(u"costUsd"_s, costUsd);
    json.insert(u"taskLabel"_s, taskLabel);
    json.insert(u"extra"_s, extra);
    return json;
}

QString UsageEvent::toString() const
{
    return u"UsageEvent(timestamp: "_s + timestamp.toString(Qt::ISODateWithMs) + u", provider: "_s +
           ai_provider::key(provider) + u", modelId: "_s + modelId + u", inputTokens: "_s +
           QString::number(inputTokens) + u", outputTokens: "_s + QString::number(outputTokens) +
           u", costUsd: "_s + QString::number(costUsd) + u", taskLabel: "_s + taskLabel +
           u", extra: "_s + QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)) +
           u")"_s;
}
