// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// What an instant transform gives back: its text and, when the input was bad, why. A
// failed result's text is the "[Error: …]" report that views show in place of a result;
// callers that must not take it for data (the command line) look at `failure`.
struct InstantResult {
    InstantResult() = default;
    InstantResult(QString resultText)
        : text(std::move(resultText))
    {
    }

    // "[Error: invalid JSON input]" for the message "invalid JSON input".
    static InstantResult failed(const QString& message)
    {
        InstantResult result(QStringLiteral("[Error: ") + message + u']');
        result.failure = message;
        return result;
    }

    QString text;
    std::optional<QString> failure;
};
