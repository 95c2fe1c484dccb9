// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// The settings the background checks read and write, supplied by the application's
// settings holder.
class UpdatePreferences {
public:
    virtual ~UpdatePreferences() = default;

    virtual bool autoCheckEnabled() const = 0;
    virtual std::optional<QString> skippedVersion() const = 0;
    // Milliseconds since the Unix epoch of the last successful check.
    virtual std::optional<qint64> lastCheckAt() const = 0;
    virtual void setLastCheckAt(qint64 msSinceEpoch) = 0;
    virtual void skipVersion(const QString& version) = 0;
};
