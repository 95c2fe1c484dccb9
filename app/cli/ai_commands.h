// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/usage/usage_summary.h"

#include <QString>

#include <optional>

class ApiKeyStore;
class ModelConfigNotifier;
class StateContainer;
class UsageRecorder;

// Replacements of the stored model configuration for one run, never saved.
struct RunOverrides {
    std::optional<AiProvider> provider;
    std::optional<QString> model; // for every tier, whichever the run plans
    std::optional<QString> baseUrl;

    bool any() const { return provider || model || baseUrl; }
};

// The provider a command-line name stands for, or a usage error naming the valid ones.
std::optional<AiProvider> providerNamed(const QString& name, QString& error);

// Also points a provider whose server is fixed (OpenAI, Anthropic, Gemini, xAI) at the
// given address for this run.
void applyRunOverrides(ModelConfigNotifier& config, const RunOverrides& overrides);

// "key set PROVIDER" reads the key from standard input; "key clear PROVIDER" removes it.
int keyCommand(ApiKeyStore& keys, const QString& action, AiProvider provider);

// The provider's models, one a line: id, name and price per million tokens, tab-separated.
int modelsCommand(StateContainer& state, AiProvider provider, const std::optional<QString>& baseUrl,
                  bool image);

// The usage summary of the period: totals, then by task and by model.
int usageCommand(UsageRecorder& recorder, UsagePeriod period);
