// SPDX-License-Identifier: MIT
#include "app/core/presets/custom_preset.h"

#include "app/core/text/text_lines.h"

using namespace Qt::StringLiterals;

// Copies a saved preset with edits and converts it to and from JSON. Writing goes through a
// JsonWriter supplied by the caller, so a preset can be embedded in a larger document, while
// toJson() wraps the same routine for a standalone compact text. Reading is strict about the three
// required texts and lenient about the tier and the reference file, which fall back to defaults.
CustomPreset CustomPreset::copyWith(const QString& newName, const QString& newInstruction,
                                    ModelTier newTier,
                                    const std::optional<QString>& newReferenceFile,
                                    bool clearReferenceFile) const
{
    CustomPreset copy{id, newName, newInstruction, newTier, referenceFile};
    // Clearing is tested first, so it wins even when a new file is passed as well.
    if (clearReferenceFile)
        copy.referenceFile.reset();
    else if (newReferenceFile)
        copy.referenceFile = newReferenceFile;
    return copy;
}

void CustomPreset::writeJson(json::JsonWriter& writer) const
{
    writer.beginObject();
    writer.key(u"id");
    writer.string(id);
    writer.key(u"name");
    writer.string(name);
    writer.key(u"instruction");
    writer.string(instruction);
    writer.key(u"tier");
    writer.string(model_tier::valueName(tier));
    // An absent file leaves the member out altogether instead of writing null.
    if (referenceFile) {
        writer.key(u"referenceFile");
        writer.string(*referenceFile);
    }
    writer.endObject();
}

QString CustomPreset::toJson() const
{
    QString out;
    json::JsonWriter writer(out, json::JsonWriter::Style::compact);
    writeJson(writer);
    return out;
}

std::optional<CustomPreset> CustomPreset::fromJson(const QJsonObject& json, FormatError* error)
{
    // Missing, non-string and empty members all give nullopt. The text is not trimmed, so one made
    // only of spaces still passes.
    const auto text = [&json](QStringView key) -> std::optional<QString> {
        const QJsonValue value = json.value(key);
        if (!value.isString() || value.toString().isEmpty())
            return std::nullopt;
        return value.toString();
    };
    const auto id = text(u"id");
    const auto name = text(u"name");
    const auto instruction = text(u"instruction");
    if (!id || !name || !instruction) {
        if (error)
            *error = {u"format"_s, u"Invalid CustomPreset JSON"_s};
        return std::nullopt;
    }
    CustomPreset preset{*id, *name, *instruction, ModelTier::standard, std::nullopt};
    if (const QJsonValue tier = json.value(u"tier"); tier.isString())
        preset.tier = model_tier::fromValueName(tier.toString()).value_or(ModelTier::standard);
    if (const QJsonValue file = json.value(u"referenceFile"); file.isString()) {
        // Unlike the required texts, the path is stored trimmed: "  /a/b " becomes "/a/b".
        const QString path = text::trimmed(file.toString()).toString();
        if (!path.isEmpty())
            preset.referenceFile = path;
    }
    return preset;
}
