// SPDX-License-Identifier: MIT
#include "app/core/json/json_document.h"

#include "app/core/text/text_classes.h"

#include <QHash>

#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <locale.h>
#include <string>

namespace json {

// Parses JSON text in one pass, without recursion, into the flat tables of a JsonDocument, and
// reads and writes values from those tables. The parser keeps open containers on m_stack and their
// finished children on m_scratch; closing a container moves its children as one block into
// m_children. Strings stay as spans of the source and are decoded on demand, while numbers are
// converted at once into m_numbers. parse() fills the document and drops the tables on failure, so
// the accessors need a valid document.
class JsonParser {
public:
    explicit JsonParser(JsonDocument& document)
        : m_doc(document)
        , m_begin(document.m_source.utf16())
        , m_p(m_begin)
        , m_end(m_begin + document.m_source.size())
    {
    }

    bool run();

private:
    using NodeIndex = JsonDocument::NodeIndex;
    using Node = JsonDocument::Node;

    // An open container: its node, and the size of m_scratch when it was opened. Everything from
    // scratchStart on belongs to this container once the inner ones are closed.
    struct Frame {
        NodeIndex node;
        size_t scratchStart;
    };

    // Accepts just the four whitespace characters of JSON; a no-break space, for instance, makes
    // the parse fail later.
    void skipWhitespace()
    {
        while (m_p != m_end && (*m_p == u' ' || *m_p == u'\n' || *m_p == u'\r' || *m_p == u'\t'))
            ++m_p;
    }

    // Returns an index rather than a reference because containers stay open while further nodes
    // are added. A container is added before its children, so its index is lower than theirs.
    NodeIndex addNode(NodeType type)
    {
        m_doc.m_nodes.emplace_back();
        m_doc.m_nodes.back().type = type;
        return NodeIndex(m_doc.m_nodes.size() - 1);
    }

    bool parseString(NodeIndex& out);
    bool parseNumber(NodeIndex& out);
    bool parseLiteral(NodeIndex& out);
    bool parseMemberName();
    NodeIndex closeContainer();
    void appendObjectMembers(size_t start);

    JsonDocument& m_doc;
    const char16_t* const m_begin;
    const char16_t* m_p;
    const char16_t* const m_end;
    // Open containers, innermost last. It takes the place of the call stack, so nesting depth is
    // bounded by memory.
    std::vector<Frame> m_stack;
    // Finished children of all open containers, outer ones first; for objects, names and values
    // alternate.
    std::vector<NodeIndex> m_scratch;
};

bool JsonParser::run()
{
    // Every value but the first follows a ",", ":" or "[", every member name a "{" or
    // ",", so counting those bounds the nodes: the tables are sized once, never regrown
    // (regrowing would hold the old and the new table at the same time).
    size_t bound = 1;
    // For {"a":[1,2]} this gives 1 + 4 = 5, matching the object, the name, the array and two
    // numbers. Such characters inside strings merely raise the bound.
    for (const char16_t* p = m_begin; p != m_end; ++p)
        bound += (*p == u',') | (*p == u':') | (*p == u'[') | (*p == u'{');
    m_doc.m_nodes.reserve(bound);
    m_doc.m_children.reserve(bound);
    skipWhitespace();
    // Each round starts where a value must begin, with whitespace already skipped. Empty input and
    // text that ends after a comma or colon fail at the first test.
    for (;;) {
        if (m_p == m_end)
            return false;
        NodeIndex value = 0;
        const char16_t c = *m_p;
        if (c == u'{' || c == u'[') {
            const bool isObject = c == u'{';
            const NodeIndex node = addNode(isObject ? NodeType::object : NodeType::array);
            ++m_p;
            // The scratch size is recorded before any child is pushed, so closeContainer can find
            // where this container's children start.
            m_stack.push_back({node, m_scratch.size()});
            skipWhitespace();
            if (m_p == m_end)
                return false;
            // An empty container is complete at once. This is the one place where a closing
            // bracket may come without a value before it.
            if (*m_p == (isObject ? u'}' : u']')) {
                ++m_p;
                value = closeContainer();
            } else {
                // An object needs its first name and colon read here, so that the next round
                // starts at the member's value, as it does for an array element.
                if (isObject && !parseMemberName())
                    return false;
                continue;
            }
        } else if (c == u'"') {
            if (!parseString(value))
                return false;
        } else if (c == u'-' || text::isAsciiDigit(c)) {
            if (!parseNumber(value))
                return false;
        } else if (!parseLiteral(value)) {
            return false;
        }

        // A value is complete: hand it to its container, closing containers as they end.
        for (;;) {
            // With no container open the value is the root, and anything but whitespace after it
            // makes the document invalid.
            if (m_stack.empty()) {
                m_doc.m_root = value;
                skipWhitespace();
                return m_p == m_end;
            }
            m_scratch.push_back(value);
            skipWhitespace();
            if (m_p == m_end)
                return false;
            const bool isObject = m_doc.m_nodes[m_stack.back().node].type == NodeType::object;
            if (*m_p == u',') {
                ++m_p;
                skipWhitespace();
                // A comma must be followed by another item. {"a":1,} fails here because a brace is
                // no name, and [1,] fails in the next round because a bracket starts no value.
                if (isObject && !parseMemberName())
                    return false;
                break;
            }
            if (*m_p == (isObject ? u'}' : u']')) {
                ++m_p;
                // The closed container becomes the finished value itself, so the loop repeats to
                // hand it to its parent. For ]]] this runs three times without returning to the
                // outer loop.
                value = closeContainer();
                continue;
            }
            return false;
        }
    }
}

// Reads a name, the colon and the whitespace around it, and leaves m_p at the value. The name is
// pushed to m_scratch before its value, which gives the (name, value) pairs that
// appendObjectMembers expects.
bool JsonParser::parseMemberName()
{
    NodeIndex name = 0;
    if (m_p == m_end || *m_p != u'"' || !parseString(name))
        return false;
    m_scratch.push_back(name);
    skipWhitespace();
    if (m_p == m_end || *m_p != u':')
        return false;
    ++m_p;
    skipWhitespace();
    return true;
}

// Validates the string and records its span without the quotes; no text is copied. The caller has
// checked that m_p is at the opening quote.
bool JsonParser::parseString(NodeIndex& out)
{
    ++m_p; // opening quote
    const char16_t* const start = m_p;
    bool escaped = false;
    for (;;) {
        // Runs over ordinary characters. A raw control character below 0x20 stops it and is an
        // error, as those must be escaped.
        while (m_p != m_end && *m_p >= 0x20 && *m_p != u'"' && *m_p != u'\\')
            ++m_p;
        if (m_p == m_end || *m_p < 0x20)
            return false;
        if (*m_p == u'"')
            break;
        // Remembered so that readers can use the raw span directly when there is nothing to
        // decode.
        escaped = true;
        if (++m_p == m_end)
            return false;
        switch (*m_p) {
        case u'"':
        case u'\\':
        case u'/':
        case u'b':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            ++m_p;
            break;
        case u'u':
            // m_p is at the "u", so five units are needed: the letter and four hex digits.
            // Surrogates are not paired or checked here.
            if (m_end - m_p < 5)
                return false;
            for (int i = 1; i <= 4; ++i) {
                if (!text::isHexDigit(m_p[i]))
                    return false;
            }
            m_p += 5;
            break;
        default:
            return false;
        }
    }
    out = addNode(NodeType::string);
    Node& node = m_doc.m_nodes.back();
    node.escaped = escaped;
    node.count = std::uint32_t(m_p - start);
    node.offset = std::uint32_t(start - m_begin);
    ++m_p; // closing quote
    return true;
}

namespace {

// Decimal text of a number that overflowed std::from_chars: tells infinity from zero.
double parseOutOfRange(const std::string& literal)
{
    // Created once and kept. The C locale makes "." the decimal separator, whatever locale the
    // process uses.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(literal.c_str(), nullptr, cLocale);
}

} // namespace

// Checks the JSON grammar by hand first, since the conversion functions accept other forms, then
// stores an integer or a double.
bool JsonParser::parseNumber(NodeIndex& out)
{
    const char16_t* const start = m_p;
    bool negative = false;
    if (*m_p == u'-') {
        negative = true;
        ++m_p;
    }
    if (m_p == m_end)
        return false;
    const char16_t* const digitsStart = m_p;
    // A leading zero ends the integer part. In 012 the number is 0, and the caller then rejects
    // the 1 because it expects a comma, a bracket or the end.
    if (*m_p == u'0') {
        ++m_p;
    } else if (*m_p >= u'1' && *m_p <= u'9') {
        while (m_p != m_end && text::isAsciiDigit(*m_p))
            ++m_p;
    } else {
        return false;
    }
    const char16_t* const digitsEnd = m_p;
    bool isInteger = true;
    if (m_p != m_end && *m_p == u'.') {
        isInteger = false;
        ++m_p;
        // At least one digit must follow the point, so "1." is invalid; the exponent below has the
        // same rule.
        if (m_p == m_end || !text::isAsciiDigit(*m_p))
            return false;
        while (m_p != m_end && text::isAsciiDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_end && (*m_p == u'e' || *m_p == u'E')) {
        isInteger = false;
        ++m_p;
        if (m_p != m_end && (*m_p == u'+' || *m_p == u'-'))
            ++m_p;
        if (m_p == m_end || !text::isAsciiDigit(*m_p))
            return false;
        while (m_p != m_end && text::isAsciiDigit(*m_p))
            ++m_p;
    }

    if (isInteger) {
        // Plain integers that fit in a signed 64-bit integer stay integers.
        std::uint64_t magnitude = 0;
        bool overflow = false;
        for (const char16_t* d = digitsStart; d != digitsEnd; ++d) {
            const std::uint64_t digit = *d - u'0';
            // Tests before multiplying, so that the sum can't wrap. With 1844674407370955161 so
            // far, a digit 5 still fits and gives UINT64_MAX, while a 6 overflows.
            if (magnitude > (UINT64_MAX - digit) / 10) {
                overflow = true;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        // The negative range is one larger: -9223372036854775808 stays an integer, but the same
        // digits without the sign go on to become a double.
        const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : INT64_MAX;
        if (!overflow && magnitude <= limit) {
            out = addNode(NodeType::integer);
            m_doc.m_nodes.back().offset = std::uint32_t(m_doc.m_numbers.size());
            // Negation modulo 2^64 gives the two's complement bits, which integerValue casts back
            // to a signed value.
            m_doc.m_numbers.push_back(negative ? 0 - magnitude : magnitude);
            return true;
        }
    }

    // The grammar check has let through ASCII alone, so narrowing each unit to char loses nothing.
    std::string literal(size_t(m_p - start), '\0');
    for (size_t i = 0; i < literal.size(); ++i)
        literal[i] = char(start[i]);
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // from_chars reports both extremes with the same error and leaves value unchanged. 1e400
    // becomes infinity and is rejected below, whereas 1e-400 becomes 0 and is accepted.
    if (result.ec == std::errc::result_out_of_range)
        value = parseOutOfRange(literal);
    else if (result.ec != std::errc() || result.ptr != literal.data() + literal.size())
        return false;
    // A number beyond the range of a double cannot be written back faithfully.
    if (!std::isfinite(value))
        return false;
    out = addNode(NodeType::real);
    m_doc.m_nodes.back().offset = std::uint32_t(m_doc.m_numbers.size());
    m_doc.m_numbers.push_back(std::bit_cast<std::uint64_t>(value));
    return true;
}

// Last resort of run() for any other first character, so this is also where an unexpected
// character is rejected. It doesn't look past the word: in "truex" the caller finds the x.
bool JsonParser::parseLiteral(NodeIndex& out)
{
    const auto matches = [this](std::u16string_view word) {
        if (size_t(m_end - m_p) < word.size())
            return false;
        return std::u16string_view(m_p, word.size()) == word;
    };
    if (matches(u"true")) {
        m_p += 4;
        out = addNode(NodeType::boolTrue);
    } else if (matches(u"false")) {
        m_p += 5;
        out = addNode(NodeType::boolFalse);
    } else if (matches(u"null")) {
        m_p += 4;
        out = addNode(NodeType::null);
    } else {
        return false;
    }
    return true;
}

// Moves the innermost container's children from m_scratch to m_children and returns its node. In
// [1,[2,3]] the inner array closes first and takes slots 0 and 1; the outer one then takes slots 2
// and 3, so each block is contiguous.
JsonParser::NodeIndex JsonParser::closeContainer()
{
    const Frame frame = m_stack.back();
    m_stack.pop_back();
    // This reference holds because no node is added before the function returns.
    Node& node = m_doc.m_nodes[frame.node];
    node.offset = std::uint32_t(m_doc.m_children.size());
    if (node.type == NodeType::object) {
        appendObjectMembers(frame.scratchStart);
        // Two slots make one member, and the count is taken after repeated names were merged, so
        // it can be lower than the number of pairs read.
        node.count = std::uint32_t((m_doc.m_children.size() - node.offset) / 2);
    } else {
        m_doc.m_children.insert(m_doc.m_children.end(),
                                m_scratch.begin() + std::ptrdiff_t(frame.scratchStart),
                                m_scratch.end());
        node.count = std::uint32_t(m_scratch.size() - frame.scratchStart);
    }
    // Drops this container's children and leaves the pending ones of its parents untouched.
    m_scratch.resize(frame.scratchStart);
    return frame.node;
}

// Copies the pairs from start on to m_children and merges repeated names. {"a":1,"b":2,"a":3}
// keeps pairs 0 and 1, with pair 0 now pointing to the 3, and so yields a:3, b:2.
void JsonParser::appendObjectMembers(size_t start)
{
    auto& children = m_doc.m_children;
    const size_t pairs = (m_scratch.size() - start) / 2;
    const auto nameAt = [&](size_t pair) {
        return m_scratch[start + 2 * pair];
    };
    const auto valueAt = [&](size_t pair) -> NodeIndex& {
        return m_scratch[start + 2 * pair + 1];
    };

    // Positions (pair numbers) kept, in order; a repeated name overwrites the value of
    // the first occurrence instead of adding a member.
    std::vector<size_t> kept;
    kept.reserve(pairs);
    // Small objects compare names pairwise, at most 28 times for 8 pairs, and need no hash table.
    // Larger ones use the hash below to avoid quadratic time.
    if (pairs <= 8) {
        for (size_t i = 0; i < pairs; ++i) {
            bool repeated = false;
            for (const size_t k : kept) {
                if (m_doc.sameName(nameAt(k), nameAt(i))) {
                    valueAt(k) = valueAt(i);
                    repeated = true;
                    break;
                }
            }
            if (!repeated)
                kept.push_back(i);
        }
    } else {
        // Owns the decoded names that the hash keys view. A deque doesn't move its elements when
        // it grows at the end, so the views stay valid.
        std::deque<QString> decodedNames;
        QHash<QStringView, size_t> firstByName;
        firstByName.reserve(qsizetype(pairs));
        for (size_t i = 0; i < pairs; ++i) {
            const NodeIndex name = nameAt(i);
            QStringView key = m_doc.rawSpan(name);
            if (m_doc.m_nodes[name].escaped) {
                decodedNames.push_back(decodeStringBody(key));
                key = decodedNames.back();
            }
            const auto found = firstByName.constFind(key);
            if (found != firstByName.constEnd()) {
                valueAt(*found) = valueAt(i);
            } else {
                firstByName.insert(key, i);
                kept.push_back(i);
            }
        }
    }
    for (const size_t k : kept) {
        children.push_back(nameAt(k));
        children.push_back(valueAt(k));
    }
}

JsonDocument JsonDocument::parse(QStringView source)
{
    JsonDocument document;
    document.m_source = source;
    // Offsets and counts are 32 bits wide. A longer source is refused before parsing, with the
    // status still at its default, invalid.
    if (source.size() >= qsizetype(UINT32_MAX))
        return document;
    // The source must be assigned before this, because the parser takes its pointers from it in
    // the constructor.
    JsonParser parser(document);
    if (parser.run()) {
        document.m_status = Status::ok;
    } else {
        document.m_status = Status::invalid;
        // Clearing alone would keep the capacity reserved for the whole source, so each table is
        // also shrunk.
        document.m_nodes.clear();
        document.m_nodes.shrink_to_fit();
        document.m_children.clear();
        document.m_children.shrink_to_fit();
        document.m_numbers.clear();
        document.m_numbers.shrink_to_fit();
    }
    return document;
}

qint64 JsonDocument::integerValue(NodeIndex node) const
{
    return qint64(m_numbers[m_nodes[node].offset]);
}

double JsonDocument::realValue(NodeIndex node) const
{
    return std::bit_cast<double>(m_numbers[m_nodes[node].offset]);
}

// The text between the quotes as it stands in the source, escapes included. It is meant for string
// nodes, since offset has another meaning for the other types.
QStringView JsonDocument::rawSpan(NodeIndex node) const
{
    const Node& n = m_nodes[node];
    return m_source.sliced(qsizetype(n.offset), n.count);
}

QString JsonDocument::stringValue(NodeIndex node) const
{
    const QStringView raw = rawSpan(node);
    return m_nodes[node].escaped ? decodeStringBody(raw) : raw.toString();
}

bool JsonDocument::stringEquals(NodeIndex node, QStringView text) const
{
    if (!m_nodes[node].escaped)
        return rawSpan(node) == text;
    return stringValue(node) == text;
}

bool JsonDocument::sameName(NodeIndex a, NodeIndex b) const
{
    if (!m_nodes[a].escaped && !m_nodes[b].escaped)
        return rawSpan(a) == rawSpan(b);
    return stringValue(a) == stringValue(b);
}

// Neither the node's type nor i is checked: the node must be an array and i less than size(array).
JsonDocument::NodeIndex JsonDocument::element(NodeIndex array, std::uint32_t i) const
{
    return m_children[size_t(m_nodes[array].offset) + i];
}

// Member i occupies two slots, the name at 2 * i and the value right after it.
JsonDocument::NodeIndex JsonDocument::memberName(NodeIndex object, std::uint32_t i) const
{
    return m_children[size_t(m_nodes[object].offset) + 2 * size_t(i)];
}

JsonDocument::NodeIndex JsonDocument::memberValue(NodeIndex object, std::uint32_t i) const
{
    return m_children[size_t(m_nodes[object].offset) + 2 * size_t(i) + 1];
}

// Searches linearly in member order. The first match is the only one, because the parser has
// merged repeated names.
std::optional<JsonDocument::NodeIndex> JsonDocument::member(NodeIndex node, QStringView name) const
{
    if (type(node) != NodeType::object)
        return std::nullopt;
    for (std::uint32_t i = 0; i < size(node); ++i) {
        if (stringEquals(memberName(node, i), name))
            return memberValue(node, i);
    }
    return std::nullopt;
}

void JsonDocument::writeScalar(JsonWriter& writer, NodeIndex node) const
{
    switch (m_nodes[node].type) {
    case NodeType::null:
        writer.null();
        break;
    case NodeType::boolFalse:
        writer.boolean(false);
        break;
    case NodeType::boolTrue:
        writer.boolean(true);
        break;
    case NodeType::integer:
        writer.integer(integerValue(node));
        break;
    case NodeType::real:
        writer.real(realValue(node));
        break;
    case NodeType::string:
        // The writer receives decoded text in both cases, never the escapes of the source.
        if (m_nodes[node].escaped)
            writer.string(decodeStringBody(rawSpan(node)));
        else
            writer.string(rawSpan(node));
        break;
    case NodeType::array:
    case NodeType::object:
        Q_UNREACHABLE();
    }
}

// `out` must be the string the writer appends to, as its size is what the limit is checked
// against.
bool JsonDocument::write(JsonWriter& writer, const QString& out, qsizetype maxOutputSize) const
{
    return write(writer, out, maxOutputSize, m_root);
}

bool JsonDocument::write(JsonWriter& writer, const QString& out, qsizetype maxOutputSize,
                         NodeIndex node) const
{
    // A container being written and the index of its next child.
    struct Frame {
        NodeIndex node;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    const auto writeValue = [&](NodeIndex value) {
        switch (m_nodes[value].type) {
        case NodeType::array:
            writer.beginArray();
            stack.push_back({value, 0});
            break;
        case NodeType::object:
            writer.beginObject();
            stack.push_back({value, 0});
            break;
        default:
            writeScalar(writer, value);
            break;
        }
    };

    writeValue(node);
    while (!stack.empty()) {
        // Checked once per step, so `out` may pass the limit by what one step writes, such as a
        // key and its value, before this stops.
        if (out.size() > maxOutputSize)
            return false;
        Frame& frame = stack.back();
        const bool isObject = m_nodes[frame.node].type == NodeType::object;
        if (frame.next == m_nodes[frame.node].count) {
            if (isObject)
                writer.endObject();
            else
                writer.endArray();
            stack.pop_back();
            continue;
        }
        // Advanced before writeValue, which may push to the stack and so invalidate `frame`; it
        // must not be used after that call.
        const std::uint32_t i = frame.next++;
        if (isObject) {
            const NodeIndex name = memberName(frame.node, i);
            if (m_nodes[name].escaped)
                writer.key(decodeStringBody(rawSpan(name)));
            else
                writer.key(rawSpan(name));
            writeValue(memberValue(frame.node, i));
        } else {
            writeValue(element(frame.node, i));
        }
    }
    // Covers the last step, and a scalar root, for which the loop never runs.
    return out.size() <= maxOutputSize;
}

QString decodeStringBody(QStringView body)
{
    QString out;
    // Decoding never lengthens the text, so this capacity is enough.
    out.reserve(body.size());
    const qsizetype n = body.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (body[i] != u'\\')
            continue;
        out.append(body.sliced(runStart, i - runStart));
        // No bounds check is needed for validated text: a backslash is followed by its complete
        // escape.
        const char16_t e = body[++i].unicode();
        switch (e) {
        case u'b':
            out.append(u'\b');
            break;
        case u'f':
            out.append(u'\f');
            break;
        case u'n':
            out.append(u'\n');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'u': {
            char16_t unit = 0;
            for (int k = 1; k <= 4; ++k)
                unit = char16_t(unit * 16 + text::hexValue(body[i + k].unicode()));
            out.append(QChar(unit));
            i += 4;
            break;
        }
        default: // quote, backslash, slash
            out.append(QChar(e));
            break;
        }
        runStart = i + 1;
    }
    out.append(body.sliced(runStart));
    return out;
}

} // namespace json
