// SPDX-License-Identifier: MIT
#pragma once

#include "app/providers/state_holder.h"
#include "app/services/transform_engine/transform_lists.h"

#include <QList>
#include <QStringList>

class AppSettingsNotifier;
class CustomPresetsNotifier;
class OrderedSetNotifier;
class SearchQueryNotifier;
class TransformRegistry;

// Every transform: the catalogue, the custom presets, the translation languages.
// Rebuilt when the presets or the languages change.
class AllTransformsHolder : public ValueHolder<QList<TransformDefinition>> {
public:
    AllTransformsHolder(const TransformRegistry& registry, CustomPresetsNotifier& presets,
                        AppSettingsNotifier& settings);

private:
    void rebuild();

    const TransformRegistry& m_registry;
    CustomPresetsNotifier& m_presets;
    AppSettingsNotifier& m_settings;
    QStringList m_languages;
};

// The transforms that match the search query (all of them for an empty query).
class FilteredTransformsHolder : public ValueHolder<QList<TransformDefinition>> {
public:
    FilteredTransformsHolder(AllTransformsHolder& all, SearchQueryNotifier& query);

private:
    void rebuild();

    AllTransformsHolder& m_all;
    SearchQueryNotifier& m_query;
};

// The palette's list with its pinned section.
class PaletteTransformsHolder : public ValueHolder<PaletteTransforms> {
public:
    PaletteTransformsHolder(FilteredTransformsHolder& filtered, SearchQueryNotifier& query,
                            OrderedSetNotifier& pinned);

private:
    void rebuild();

    FilteredTransformsHolder& m_filtered;
    SearchQueryNotifier& m_query;
    OrderedSetNotifier& m_pinned;
};
