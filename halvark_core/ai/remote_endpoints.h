// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"

#include <QString>

// Every remote address the program talks to, each replaceable by an environment
// variable so that tests, proxies and mirrors can point it elsewhere.
namespace remote_endpoints {

QString openAi();      // QUELLOR_OPENAI_BASE_URL, https://api.openai.com/v1
QString anthropic();   // QUELLOR_ANTHROPIC_BASE_URL, https://api.anthropic.com/v1
QString gemini();      // QUELLOR_GEMINI_BASE_URL, https://generativelanguage.googleapis.com/v1beta
QString xai();         // QUELLOR_XAI_BASE_URL, https://api.x.ai/v1
QString openRouter();  // QUELLOR_OPENROUTER_BASE_URL, https://openrouter.ai/api/v1
QString pricingFeed(); // QUELLOR_PRICING_FEED_URL, https://models.dev/api.json

// Points a provider whose server is fixed (OpenAI, Anthropic, Gemini, xAI) elsewhere for
// the rest of this process, as its variable would; false for the other providers, whose
// server is part of their settings.
bool replaceForThisProcess(AiProvider provider, const QString& url);

} // namespace remote_endpoints
