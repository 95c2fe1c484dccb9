// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Why a provider stopped an answer, as its stream says it (OpenAI's `finish_reason`,
// Anthropic's `stop_reason`, Gemini's `finishReason`, Ollama's `done_reason`).
namespace finish_reason {

// The error an answer ends with when the provider stopped it before it was whole: cut at
// the output limit, refused, filtered, stopped for recitation; none for a normal end.
// Reasons are compared without case (Gemini writes them in capitals). With `onlyStopIsNormal`
// every reason but "stop" counts as abnormal (Gemini names each abnormal end).
std::optional<QString> problem(QStringView reason, bool onlyStopIsNormal = false);

} // namespace finish_reason
