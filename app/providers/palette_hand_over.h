// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"
#include "app/core/transforms/transform_definition.h"
#include "app/providers/state_holder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <optional>

class TransformResultStream;

// The palette's run at the moment it grew into the full window: what ran, on which text,
// and what had come back. A run still streaming comes along with its stream, so the answer
// goes on in the full window instead of being asked (and paid for) again.
struct HandedOverRun {
    TransformDefinition transform;
    QString input;
    QString text;
    std::optional<QString> errorText;
    std::optional<PreferencesCategory> errorSettingsPage;
    // Set while the answer still streams.
    QPointer<TransformResultStream> stream;
    QDateTime startedAt;
    // Started with the run: measures it while it streams.
    QElapsedTimer clock;
    // How long the run took, once it ended.
    std::optional<qint64> elapsedMicroseconds;
};

// What the palette gives the full window it grows into: the source window it was opened
// over (so a result can be pasted back there) and its run, if one was shown.
struct PaletteHandOver {
    std::optional<HandedOverRun> run;
};

// Holds a hand-over until the full window takes it. A hand-over nobody took is replaced
// by the next one; its stream, if any, is stopped then.
class PaletteHandOverNotifier : public StateHolder {
public:
    using StateHolder::StateHolder;
    ~PaletteHandOverNotifier() override;

    bool isPending() const { return m_pending.has_value(); }
    // The stream, if any, becomes this holder's until taken.
    void handOver(PaletteHandOver handOver);
    // The pending hand-over, now the caller's (the stream with it has no parent).
    std::optional<PaletteHandOver> take();

private:
    void drop();

    std::optional<PaletteHandOver> m_pending;
};
