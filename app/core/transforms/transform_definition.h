// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/transforms/instant_result.h"
#include "app/core/transforms/model_tier.h"
#include "app/core/transforms/transform_category.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One transform of the catalogue. Instant transforms carry `apply` (and, when they can
// meet bad input, `applyChecked`, which says so); AI transforms carry
// exactly one source of their system prompt: `systemPromptLoader`, or `requiresArgument`
// with `promptBuilder`, or `systemPrompt`. Treated as an immutable value: everything that
// refers to a transform stores its `id`.
struct TransformDefinition {
    using ApplyFunction = std::function<QString(const QString&)>;
    using CheckedApplyFunction = std::function<InstantResult(const QString&)>;
    using PromptBuilder = std::function<QString(const QString&)>;
    // Produces the prompt at run time; the future carries a QException on failure.
    using PromptLoader = std::function<QFuture<QString>()>;

    QString id;
    QString name;
    QString description;
    TransformCategory category = TransformCategory::caseConversion;
    QStringList keywords;
    bool isAi = false;
    ApplyFunction apply;
    CheckedApplyFunction applyChecked;
    std::optional<QString> systemPrompt;
    ModelTier tier = ModelTier::standard;
    bool requiresArgument = false;
    QString argumentLabel;
    QString argumentHint;
    PromptBuilder promptBuilder;
    PromptLoader systemPromptLoader;

    // The prompt known without I/O: absent for instant transforms, the built prompt
    // (from the empty text when no argument is given) for argument transforms, else
    // the fixed prompt.
    std::optional<QString> buildSystemPrompt(const std::optional<QString>& argument) const;

    // The loader's prompt when there is a loader (the argument is then ignored), else
    // buildSystemPrompt(argument). Failures of the loader arrive on the future.
    QFuture<std::optional<QString>>
    resolveSystemPrompt(const std::optional<QString>& argument) const;

    // An instant transform's result, marked failed when it reports bad input.
    InstantResult applyInstant(const QString& input) const;

    static TransformDefinition instant(QString id, QString name, QString description,
                                       TransformCategory category, QStringList keywords,
                                       ApplyFunction apply);
    // An instant transform that can meet bad input; `apply` gives the same text.
    static TransformDefinition instantChecked(QString id, QString name, QString description,
                                              TransformCategory category, QStringList keywords,
                                              CheckedApplyFunction apply);
    static TransformDefinition ai(QString id, QString name, QString description,
                                  TransformCategory category, QStringList keywords,
                                  QString systemPrompt, ModelTier tier);
};
