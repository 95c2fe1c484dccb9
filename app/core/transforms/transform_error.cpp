// SPDX-License-Identifier: MIT
#include "app/core/transforms/transform_error.h"

using namespace Qt::StringLiterals;

// Makes the errors of a transform run, each pairing a kind with a message and, for some, a
// settings page. The first two factories have fixed texts and point at the AI page; the other
// three take the caller's message and leave the page empty, which mendedIn can fill.
QString TransformError::text() const
{
    // The prefix is added on reading, so message itself stays bare: "no model" is shown as "Bad
    // state: no model".
    if (kind == Kind::invalidState)
        return u"Bad state: "_s + message;
    return message;
}

TransformError TransformError::missingApiKey()
{
    return {Kind::missingApiKey,
            u"No AI provider API key set. Add one in Settings to use AI transforms."_s,
            PreferencesCategory::ai};
}

TransformError TransformError::transformUnsupported()
{
    return {Kind::transformUnsupported,
            u"The selected model couldn't complete this transform \u2014 it may not support "
            u"that language. Try a different model or provider in Settings."_s,
            PreferencesCategory::ai};
}

TransformError TransformError::invalidState(QString message)
{
    return {Kind::invalidState, std::move(message), std::nullopt};
}

TransformError TransformError::unavailable(QString message)
{
    return {Kind::unavailable, std::move(message), std::nullopt};
}

TransformError TransformError::failure(QString message)
{
    return {Kind::failure, std::move(message), std::nullopt};
}

TransformError TransformError::mendedIn(PreferencesCategory page) const
{
    // Works on a copy, so the original keeps its page; in the copy an earlier page is replaced.
    TransformError error = *this;
    error.settingsPage = page;
    return error;
}
