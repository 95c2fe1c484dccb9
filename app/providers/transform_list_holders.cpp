// SPDX-License-Identifier: MIT
#include "app/providers/transform_list_holders.h"

#include "app/providers/app_settings_notifier.h"
#include "app/providers/custom_presets_notifier.h"
#include "app/providers/ordered_set_notifier.h"
#include "app/providers/simple_holders.h"
#include "app/services/transform_engine/transform_registry.h"
#include "app/services/transform_engine/transform_search.h"

// Derives three transform lists in a chain: the full list feeds the filtered one, which feeds the
// palette's. Each is computed at construction and again when an input emits changed(). The holders
// keep references to their inputs, which must outlive them.
AllTransformsHolder::AllTransformsHolder(const TransformRegistry& registry,
                                         CustomPresetsNotifier& presets,
                                         AppSettingsNotifier& settings)
    : m_registry(registry)
    , m_presets(presets)
    , m_settings(settings)
    , m_languages(settings.value().translationLanguages)
{
    // Connecting delivers no earlier change, so without this call the list would stay empty until
    // the first one.
    rebuild();
    connect(&presets, &StateHolder::changed, this, &AllTransformsHolder::rebuild);
    // Other settings do not shape the list; only a change of languages rebuilds it.
    connect(&settings, &StateHolder::changed, this, [this] {
        // Order counts too: going from "de, fr" to "fr, de" is a change.
        if (m_settings.value().translationLanguages != m_languages) {
            // Stored before rebuild(), which reads this copy and not the settings.
            m_languages = m_settings.value().translationLanguages;
            rebuild();
        }
    });
}

void AllTransformsHolder::rebuild()
{
    // replace() signals even when the new list equals the old one, so the dependent lists are
    // recomputed as well.
    replace(buildAllTransforms(m_registry.all(), m_presets.value(), m_languages));
}

FilteredTransformsHolder::FilteredTransformsHolder(AllTransformsHolder& all,
                                                   SearchQueryNotifier& query)
    : m_all(all)
    , m_query(query)
{
    rebuild();
    connect(&all, &StateHolder::changed, this, &FilteredTransformsHolder::rebuild);
    connect(&query, &StateHolder::changed, this, &FilteredTransformsHolder::rebuild);
}

void FilteredTransformsHolder::rebuild()
{
    replace(searchTransforms(m_all.value(), m_query.value()));
}

PaletteTransformsHolder::PaletteTransformsHolder(FilteredTransformsHolder& filtered,
                                                 SearchQueryNotifier& query,
                                                 OrderedSetNotifier& pinned)
    : m_filtered(filtered)
    , m_query(query)
    , m_pinned(pinned)
{
    rebuild();
    // The filtered list already follows the query, so its change covers a new query.
    connect(&filtered, &StateHolder::changed, this, &PaletteTransformsHolder::rebuild);
    // Pins shape only this list, so changing them needs no new search.
    connect(&pinned, &StateHolder::changed, this, &PaletteTransformsHolder::rebuild);
}

void PaletteTransformsHolder::rebuild()
{
    replace(buildPaletteTransforms(m_filtered.value(), m_query.value(), m_pinned.value()));
}
