// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_core/ai/chat/chat_stream.h"
#include "halvark_core/ai/chat/chat_types.h"

#include <QFuture>
#include <QList>

// One provider's wire protocol: a streamed chat answer and the model listing.
class ChatClient {
public:
    virtual ~ChatClient() = default;

    // Starts the request at once; the caller owns the stream.
    virtual ChatStream* streamChat(const ChatRequest& request) = 0;
    // Every model of the listing (all pages); fails with ChatError.
    virtual QFuture<QList<ListedModel>> listModels() = 0;
};
