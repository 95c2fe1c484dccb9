// SPDX-License-Identifier: MIT
#include "app/providers/palette_hand_over.h"

#include "app/services/transform_engine/transform_result_stream.h"

#include <utility>

// Passes a pending hand-over from giver to taker, along with the ownership of its stream:
// handOver() makes the holder the stream's parent, take() clears that parent again, and drop()
// cancels a stream that was not taken.
PaletteHandOverNotifier::~PaletteHandOverNotifier()
{
    drop();
}

void PaletteHandOverNotifier::drop()
{
    if (m_pending && m_pending->run && m_pending->run->stream) {
        TransformResultStream* stream = m_pending->run->stream;
        stream->cancel();
        stream->deleteLater();
    }
    m_pending.reset();
}

void PaletteHandOverNotifier::handOver(PaletteHandOver handOver)
{
    drop();
    if (handOver.run && handOver.run->stream)
        handOver.run->stream->setParent(this);
    m_pending = std::move(handOver);
    emit changed();
}

std::optional<PaletteHandOver> PaletteHandOverNotifier::take()
{
    // The holder is emptied before changed() goes out, so a listener already sees isPending() as
    // false.
    std::optional<PaletteHandOver> taken = std::exchange(m_pending, std::nullopt);
    if (taken && taken->run && taken->run->stream)
        taken->run->stream->setParent(nullptr);
    if (taken)
        emit changed();
    return taken;
}
