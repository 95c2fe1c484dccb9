// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/settings/preferences_category.h"

#include <QMetaType>
#include <QString>

#include <optional>

// An error that ends a transform run. Instant transforms never produce one (their bad
// input becomes an "[Error: ...]" result); AI runs report every failure this way.
struct TransformError {
    enum class Kind {
        missingApiKey,        // the provider needs a key and none is stored
        transformUnsupported, // the model answered with the decline sentinel
        invalidState,         // e.g. no model configured for the planned tier
        unavailable,          // this build cannot run the transform
        failure,              // provider, network, keychain or reference-file failure
    };

    Kind kind = Kind::failure;
    QString message;
    // The Settings page where the user can mend what failed (the API key, the model, a
    // custom transform's file); views offer to open it.
    std::optional<PreferencesCategory> settingsPage;

    // The text views show.
    QString text() const;

    static TransformError missingApiKey();
    static TransformError transformUnsupported();
    static TransformError invalidState(QString message);
    static TransformError unavailable(QString message);
    static TransformError failure(QString message);
    // The same error, pointing at that Settings page.
    TransformError mendedIn(PreferencesCategory page) const;
};

Q_DECLARE_METATYPE(TransformError)
