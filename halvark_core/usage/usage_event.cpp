// SPDX-License-Identifier: MIT
#include "halvark_core/usage/usage_event.h"

#include "app/core/json/json_writer.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// Writes an event as compact JSON or as a readable line. The JSON writer produces the plain
// members, and the free-form `extra` object is serialised separately and joined on as text.
QString UsageEvent::toJson() const
{
    QString out;
    json::JsonWriter w(out, json::JsonWriter::Style::compact);
    w.beginObject();
    w.key(u"timestamp");
    // The time is not converted: a UTC one ends in Z, a local one carries no offset.
    w.string(timestamp.toString(Qt::ISODateWithMs));
    w.key(u"provider");
    w.string(ai_provider::key(provider));
    w.key(u"modelId");
    w.string(modelId);
    w.key(u"inputTokens");
    w.integer(inputTokens);
    w.key(u"outputTokens");
    w.integer(outputTokens);
    w.key(u"costUsd");
    w.real(costUsd);
    w.key(u"taskLabel");
    w.string(taskLabel);
    w.endObject();
    // The extra map as QJsonDocument writes it, spliced in as the last member.
    out.chop(1);
    // The chop took the closing brace, so an empty `extra` ends the text with ,"extra":{}}.
    out += u",\"extra\":"_s +
           QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)) + u'}';
    return out;
}

QString UsageEvent::toString() const
{
    // QString::number keeps six significant digits, so a cost of 0.01234567 reads 0.0123457.
    return u"UsageEvent(timestamp: "_s + timestamp.toString(Qt::ISODateWithMs) + u", provider: "_s +
           ai_provider::key(provider) + u", modelId: "_s + modelId + u", inputTokens: "_s +
           QString::number(inputTokens) + u", outputTokens: "_s + QString::number(outputTokens) +
           u", costUsd: "_s + QString::number(costUsd) + u", taskLabel: "_s + taskLabel +
           u", extra: "_s + QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)) +
           u")"_s;
}
