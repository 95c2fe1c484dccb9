// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/finish_reason.h"

using namespace Qt::StringLiterals;

namespace finish_reason {

// Maps a provider's stop reason to an error text, or to none when the answer ended normally. Known
// abnormal reasons are tested first, whatever the flag, so they keep their specific wording.
std::optional<QString> problem(QStringView reason, bool onlyStopIsNormal)
{
    const QString name = reason.toString().toLower();
    // Quotes the reason as it was sent: "SAFETY" matches in lower case but is shown as "(SAFETY)".
    const QString tail = u" ("_s + reason + u')';
    if (name == u"length" || name == u"max_tokens")
        return u"The answer was cut off at the model's output limit"_s + tail;
    if (name == u"model_context_window_exceeded")
        return u"The answer was cut off at the model's context window"_s + tail;
    if (name == u"refusal")
        return u"The model refused to answer"_s + tail;
    if (name == u"content_filter" || name == u"safety" || name == u"blocklist" ||
        name == u"prohibited_content" || name == u"spii" || name == u"image_safety")
        return u"The provider's content filter stopped the answer"_s + tail;
    if (name == u"recitation")
        return u"The provider stopped the answer because it recited a known source"_s + tail;
    if (name == u"error")
        return u"The provider stopped the answer with an error"_s + tail;
    // An unknown reason such as "end_turn" passes as normal unless the flag is set.
    if (onlyStopIsNormal && name != u"stop")
        return u"The provider stopped the answer early"_s + tail;
    return std::nullopt;
}

} // namespace finish_reason
