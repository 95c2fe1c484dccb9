// SPDX-License-Identifier: MIT
#include "app/core/transforms/transform_definition.h"

#include <QFutureInterface>

// Builds transform definitions and answers what an instant one makes of an input and which prompt
// an AI one uses. The factories fill only the fields of their kind, and none of them sets a loader
// or a prompt builder. resolveSystemPrompt prefers the loader and otherwise wraps
// buildSystemPrompt in a finished future, so callers handle both alike.
std::optional<QString>
TransformDefinition::buildSystemPrompt(const std::optional<QString>& argument) const
{
    if (!isAi)
        return std::nullopt;
    // Takes precedence over systemPrompt: a definition that needs an argument but has no builder
    // gives nothing, even if a fixed prompt is set.
    if (requiresArgument)
        return promptBuilder ? std::optional<QString>(promptBuilder(argument.value_or(QString())))
                             : std::nullopt;
    return systemPrompt;
}

QFuture<std::optional<QString>>
TransformDefinition::resolveSystemPrompt(const std::optional<QString>& argument) const
{
    if (systemPromptLoader) {
        // Runs only on success; an exception from the loader skips it and travels on in the
        // returned future.
        return systemPromptLoader().then(
            [](const QString& prompt) { return std::optional<QString>(prompt); });
    }
    return QtFuture::makeReadyFuture(buildSystemPrompt(argument));
}

TransformDefinition TransformDefinition::instant(QString id, QString name, QString description,
                                                 TransformCategory category, QStringList keywords,
                                                 ApplyFunction apply)
{
    TransformDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.description = std::move(description);
    definition.category = category;
    definition.keywords = std::move(keywords);
    definition.apply = std::move(apply);
    return definition;
}

TransformDefinition TransformDefinition::instantChecked(QString id, QString name,
                                                        QString description,
                                                        TransformCategory category,
                                                        QStringList keywords,
                                                        CheckedApplyFunction apply)
{
    // The lambda captures its own copy of the function, which must happen before the original is
    // moved into applyChecked below.
    TransformDefinition definition =
        instant(std::move(id), std::move(name), std::move(description), category,
                std::move(keywords), [apply](const QString& input) { return apply(input).text; });
    definition.applyChecked = std::move(apply);
    return definition;
}

InstantResult TransformDefinition::applyInstant(const QString& input) const
{
    // Without applyChecked the result carries no failure. A definition made by ai() has neither
    // function, and calling an empty std::function throws std::bad_function_call.
    return applyChecked ? applyChecked(input) : InstantResult(apply(input));
}

TransformDefinition TransformDefinition::ai(QString id, QString name, QString description,
                                            TransformCategory category, QStringList keywords,
                                            QString systemPrompt, ModelTier tier)
{
    TransformDefinition definition;
    definition.id = std::move(id);
    definition.name = std::move(name);
    definition.description = std::move(description);
    definition.category = category;
    definition.keywords = std::move(keywords);
    definition.isAi = true;
    definition.systemPrompt = std::move(systemPrompt);
    definition.tier = tier;
    return definition;
}
