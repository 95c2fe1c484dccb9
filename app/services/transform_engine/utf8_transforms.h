// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/text/utf8_output.h"
#include "app/core/transforms/transform_definition.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Instant transforms run on UTF-8 directly, for texts too large to hold comfortably as
// UTF-16 next to their result (the command line reads files of tens of megabytes).
// Each writes byte for byte the UTF-8 of what the transform's apply() returns, without
// ever holding the input or the result whole as UTF-16: some work on the bytes, the
// others run apply() on pieces of the text cut where that gives the same result.
namespace utf8_transforms {

enum class Outcome {
    done,     // the result went to the output (which may have failed meanwhile)
    failed,   // nothing was written: the input is bad, for the reason apply() gives
    declined, // nothing was written: this input needs apply() on the whole text, either
              // for its result or to say what is wrong with it
};

// Whether `id` has a UTF-8 form at all.
bool has(QStringView id);

// Runs `transform` on `input`, which must be valid UTF-8; on `failed`, `*failure` (when
// given) holds the reason. `pieceBytes` is the size of the pieces given to apply() (tests
// make it small to cut texts everywhere).
Outcome run(const TransformDefinition& transform, QByteArrayView input, text::Utf8Output& out,
            QString* failure = nullptr, qsizetype pieceBytes = 256 * 1024);

} // namespace utf8_transforms
