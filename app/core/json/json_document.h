// SPDX-License-Identifier: MIT
#pragma once

#include "app/core/json/json_writer.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace json {

enum class NodeType : std::uint8_t {
    null,
    boolFalse,
    boolTrue,
    integer,
    real,
    string,
    array,
    object
};

// A parsed RFC 8259 document kept as a flat node table that points into the source
// text, so large documents cost little memory and no recursion (any nesting depth).
// Object members keep their input order; for a repeated name the later value wins and
// keeps the position of the first occurrence. Strings may hold unpaired surrogates, as
// they do in JavaScript.
class JsonDocument {
public:
    enum class Status { ok, invalid };

    // The source must outlive the document and hold fewer than 2^32 code units.
    static JsonDocument parse(QStringView source);

    Status status() const { return m_status; }
    bool isValid() const { return m_status == Status::ok; }

    using NodeIndex = std::uint32_t;
    NodeIndex root() const { return m_root; }
    NodeType type(NodeIndex node) const { return m_nodes[node].type; }
    qint64 integerValue(NodeIndex node) const;
    double realValue(NodeIndex node) const;
    // Decoded content of a string node.
    QString stringValue(NodeIndex node) const;
    // Whether a string node's content equals `text`, without decoding when it need not.
    bool stringEquals(NodeIndex node, QStringView text) const;
    // Number of elements, or of members of an object.
    std::uint32_t size(NodeIndex node) const { return m_nodes[node].count; }
    NodeIndex element(NodeIndex array, std::uint32_t i) const;
    NodeIndex memberName(NodeIndex object, std::uint32_t i) const;
    NodeIndex memberValue(NodeIndex object, std::uint32_t i) const;
    // The value of the member with this name; none when `node` is not an object or has no
    // such member (a repeated name has one member, holding the later value).
    std::optional<NodeIndex> member(NodeIndex node, QStringView name) const;

    // Writes the value at `node` (the whole document by default). Returns false, leaving
    // `out` partly written, when the output would pass `maxOutputSize` code units.
    bool write(JsonWriter& writer, const QString& out, qsizetype maxOutputSize) const;
    bool write(JsonWriter& writer, const QString& out, qsizetype maxOutputSize,
               NodeIndex node) const;

private:
    // Twelve bytes a value: documents of tens of megabytes stay within a few times
    // their own size.
    struct Node {
        NodeType type = NodeType::null;
        bool escaped = false;     // string: the source span holds backslash escapes
        std::uint32_t offset = 0; // string: span start; array, object: first child slot;
                                  // number: slot in m_numbers
        std::uint32_t count = 0;  // string: span length; array, object: children
    };

    friend class JsonParser;

    void writeScalar(JsonWriter& writer, NodeIndex node) const;
    QStringView rawSpan(NodeIndex node) const;
    bool sameName(NodeIndex a, NodeIndex b) const;

    QStringView m_source;
    Status m_status = Status::invalid;
    NodeIndex m_root = 0;
    std::vector<Node> m_nodes;
    // Children of containers: elements in order; object members as (name, value) pairs.
    std::vector<NodeIndex> m_children;
    // Integers and the bits of doubles, by node type.
    std::vector<std::uint64_t> m_numbers;
};

// Decodes the escapes of a JSON string body that the parser has validated.
QString decodeStringBody(QStringView body);

} // namespace json
