// SPDX-License-Identifier: MIT
#include "app/services/transform_engine/transform_search.h"

#include "app/core/text/case_mapping.h"

#include <algorithm>

namespace {

// Adds up independent matches of one transform; `q` must already be lower-cased and not empty,
// since every string contains the empty one. Keywords add up without a cap, so two keywords equal
// to the query (24) outweigh an equal name (20).
int scoreOf(const TransformDefinition& transform, const QString& q)
{
    int score = 0;
    // Only the strongest name match counts: for "json", the name "JSON Format" earns 15 as a
    // prefix, not 15 and 10.
    const QString name = text::toLowerFull(transform.name);
    if (name == q)
        score += 20;
    else if (name.startsWith(q))
        score += 15;
    else if (name.contains(q))
        score += 10;
    if (text::toLowerFull(transform.id).contains(q))
        score += 5;
    for (const QString& keyword : transform.keywords) {
        const QString k = text::toLowerFull(keyword);
        if (k == q)
            score += 12;
        else if (k.startsWith(q))
            score += 8;
        else if (k.contains(q))
            score += 3;
    }
    if (text::toLowerFull(transform.description).contains(q))
        score += 1;
    return score;
}

} // namespace

QList<ScoredTransform> rankTransforms(const QList<TransformDefinition>& transforms,
                                      const QString& query)
{
    QList<ScoredTransform> ranked;
    // Handled before scoring, where an empty query would match every field and reorder the list.
    if (query.isEmpty()) {
        // Nothing to rank by: the list passes through unchanged.
        for (const TransformDefinition& transform : transforms)
            ranked.append({0, transform});
        return ranked;
    }
    // Lowered once here; scoreOf() lowers only the transform's own fields.
    const QString q = text::toLowerFull(query);
    for (const TransformDefinition& transform : transforms) {
        const int score = scoreOf(transform, q);
        // A score of 0 means that no field contains the query.
        if (score > 0)
            ranked.append({score, transform});
    }
    // Among equal scores the query covers more of a shorter name ("json" is most of "JSON
    // Format", less of "JSON String Escape"); equal lengths keep the catalogue's order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ScoredTransform& a, const ScoredTransform& b) {
                         if (a.score != b.score)
                             return a.score > b.score;
                         // The length is in UTF-16 units of the name as written. Equal lengths
                         // compare as equivalent, which leaves their order to the stable sort.
                         return a.transform.name.size() < b.transform.name.size();
                     });
    return ranked;
}

QList<TransformDefinition> searchTransforms(const QList<TransformDefinition>& transforms,
                                            const QString& query)
{
    // Gives the same list as ranking would, without wrapping and unwrapping each transform.
    if (query.isEmpty())
        return transforms;
    QList<TransformDefinition> result;
    for (const ScoredTransform& scored : rankTransforms(transforms, query))
        result.append(scored.transform);
    return result;
}
