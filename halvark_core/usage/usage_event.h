// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One AI request: when it ended, who served it, its tokens and estimated cost, and the
// transform it was for.
struct UsageEvent {
    QDateTime timestamp;
    AiProvider provider = AiProvider::openai;
    QString modelId;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    double costUsd = 0;
    QString taskLabel;
    QJsonObject extra;

    // The members in declaration order; `timestamp` as ISO-8601, `provider` by name.
    QString toJson() const;
    QString toString() const;

    friend bool operator==(const UsageEvent&, const UsageEvent&) = default;
};
