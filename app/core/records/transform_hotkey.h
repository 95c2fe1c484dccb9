// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/records/format_error.h"
#include "app/core/records/key_chord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A chord assigned to one transform; with skipPreview the transform runs and pastes
// without showing the palette.
struct TransformHotkey {
    QString transformId;
    KeyChord hotKey;
    bool skipPreview = false;

    QJsonObject toJson() const;
    static std::optional<TransformHotkey> fromJson(const QJsonObject& json,
                                                   FormatError* error = nullptr);

    friend bool operator==(const TransformHotkey&, const TransformHotkey&) = default;
};
