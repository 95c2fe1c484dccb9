// SPDX-License-Identifier: MIT
#include "halvark_core/ai/pricing/pricing_envelope.h"

#include "app/core/json/json_document.h"
#include "app/core/json/json_writer.h"

using namespace Qt::StringLiterals;

namespace {

using json::JsonDocument;
using json::NodeType;
using Node = JsonDocument::NodeIndex;

// Reads prices from pricing JSON and cuts the feed down to the same shape. Both functions walk
// providers, then their models, by member index, and skip an entry they cannot use instead of
// rejecting the whole text. A model counts when at least one of its two prices is a number; the
// other becomes 0. trimFeed() returns the bare provider object, while parse() looks for it under
// "providers", so its result has to be wrapped before parse() can read it.
bool isNumber(const JsonDocument& doc, const std::optional<Node>& node)
{
    return node && (doc.type(*node) == NodeType::integer || doc.type(*node) == NodeType::real);
}

// The node must already have passed isNumber(): whatever is not an integer is read as a real.
double numberValue(const JsonDocument& doc, Node node)
{
    return doc.type(node) == NodeType::integer ? double(doc.integerValue(node))
                                               : doc.realValue(node);
}

} // namespace

namespace pricing_envelope {

PricingTable parse(const QString& text)
{
    PricingTable table;
    const JsonDocument doc = JsonDocument::parse(text);
    if (!doc.isValid())
        return table;
    const auto providers = doc.member(doc.root(), u"providers");
    if (!providers || doc.type(*providers) != NodeType::object)
        return table;
    for (std::uint32_t p = 0; p < doc.size(*providers); ++p) {
        const Node models = doc.memberValue(*providers, p);
        if (doc.type(models) != NodeType::object)
            continue;
        QHash<QString, ModelRate> rates;
        for (std::uint32_t m = 0; m < doc.size(models); ++m) {
            const Node model = doc.memberValue(models, m);
            if (doc.type(model) != NodeType::object)
                continue;
            const auto in = doc.member(model, u"in");
            const auto out = doc.member(model, u"out");
            // A price given as text does not count: {"in": 3} is kept as 3 and 0, {"in": "3"}
            // alone is dropped.
            if (!isNumber(doc, in) && !isNumber(doc, out))
                continue;
            // insert() overwrites, so of two entries with the same id the later one stays.
            rates.insert(doc.stringValue(doc.memberName(models, m)),
                         {isNumber(doc, in) ? numberValue(doc, *in) : 0,
                          isNumber(doc, out) ? numberValue(doc, *out) : 0});
        }
        // Providers without a usable price are left out, so an empty table means that no price was
        // found at all.
        if (!rates.isEmpty())
            table.insert(doc.stringValue(doc.memberName(*providers, p)), rates);
    }
    return table;
}

std::optional<QString> trimFeed(QStringView feed)
{
    const JsonDocument doc = JsonDocument::parse(feed);
    if (!doc.isValid() || doc.type(doc.root()) != NodeType::object)
        return std::nullopt;
    QString out;
    json::JsonWriter w(out, json::JsonWriter::Style::compact);
    w.beginObject();
    const Node root = doc.root();
    for (std::uint32_t p = 0; p < doc.size(root); ++p) {
        const auto models = doc.member(doc.memberValue(root, p), u"models");
        if (!models || doc.type(*models) != NodeType::object)
            continue;
        // The provider's key and object are written only at its first priced model, so a provider
        // without one leaves no empty object behind.
        bool opened = false;
        for (std::uint32_t m = 0; m < doc.size(*models); ++m) {
            const auto cost = doc.member(doc.memberValue(*models, m), u"cost");
            if (!cost || doc.type(*cost) != NodeType::object)
                continue;
            const auto input = doc.member(*cost, u"input");
            const auto output = doc.member(*cost, u"output");
            if (!isNumber(doc, input) && !isNumber(doc, output))
                continue;
            if (!opened) {
                w.key(doc.stringValue(doc.memberName(root, p)));
                w.beginObject();
                opened = true;
            }
            w.key(doc.stringValue(doc.memberName(*models, m)));
            w.beginObject();
            // The numbers as the feed wrote them (integers stay integers).
            for (const auto& [name, value] : {std::pair{u"in", input}, std::pair{u"out", output}}) {
                w.key(name);
                // {"input": 2.5} without an output price is written as {"in": 2.5, "out": 0}.
                if (!isNumber(doc, value))
                    w.integer(0);
                else if (doc.type(*value) == NodeType::integer)
                    w.integer(doc.integerValue(*value));
                else
                    w.real(doc.realValue(*value));
            }
            w.endObject();
        }
        if (opened)
            w.endObject();
    }
    // An object without any priced model still gives "{}", not an empty optional; the caller has
    // to tell the two apart.
    w.endObject();
    return out;
}

} // namespace pricing_envelope
