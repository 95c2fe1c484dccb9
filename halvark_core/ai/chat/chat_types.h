// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

struct ChatRequest {
    QString model;
    std::optional<QString> systemPrompt;
    QString userText;
};

// Token counts as the provider reported them; output includes reasoning or thinking
// tokens where the provider counts them separately (they are billed as output).
struct ChatUsage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    friend bool operator==(const ChatUsage&, const ChatUsage&) = default;
};

// One model of a provider's listing.
struct ListedModel {
    QString id;
    QSet<QString> kinds; // "chat", "image", "media", "embedding"
    std::optional<QString> displayName;
    QJsonObject extra; // the listing's entry as the provider returned it
};

Q_DECLARE_METATYPE(ChatUsage)
