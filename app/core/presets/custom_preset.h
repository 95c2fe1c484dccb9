// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/json/json_writer.h"
#include "app/core/records/format_error.h"
#include "app/core/transforms/model_tier.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A saved custom instruction; its transform carries the same id.
struct CustomPreset {
    QString id;
    QString name;
    QString instruction;
    ModelTier tier = ModelTier::standard;
    std::optional<QString> referenceFile; // absolute path

    // The same preset with new texts and tier; the reference file is dropped when
    // `clearReferenceFile`, replaced when one is given, and kept otherwise.
    CustomPreset copyWith(const QString& newName, const QString& newInstruction, ModelTier newTier,
                          const std::optional<QString>& newReferenceFile = {},
                          bool clearReferenceFile = false) const;

    // {"id", "name", "instruction", "tier", "referenceFile"?}, in that order.
    void writeJson(json::JsonWriter& writer) const;
    QString toJson() const;
    // Fails ("Invalid CustomPreset JSON") unless id, name and instruction are non-empty
    // texts; an unknown tier reads as standard, a blank reference file as none.
    static std::optional<CustomPreset> fromJson(const QJsonObject& json,
                                                FormatError* error = nullptr);

    friend bool operator==(const CustomPreset&, const CustomPreset&) = default;
};
