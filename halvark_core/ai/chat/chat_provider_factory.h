// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/ai_provider.h"
#include "halvark_core/ai/chat/chat_client.h"

#include <memory>
#include <optional>

// The client for a provider. A server address counts for OpenRouter and the local and
// custom servers (a blank one means the provider's default); the four cloud providers
// use their own endpoints (replaceable through their environment variables). Ollama
// never gets a key.
std::unique_ptr<ChatClient> createChatProvider(AiProvider provider,
                                               const std::optional<QString>& apiKey = {},
                                               const std::optional<QString>& baseUrl = {});
