// SPDX-License-Identifier: MIT
#include "halvark_core/ai/discovery/model_discovery_error.h"

#include "app/core/enum_table.h"

using namespace Qt::StringLiterals;

namespace {

// Sorts the text of a failed model listing into a kind, words a message for that kind and carries
// both in an exception. The service's discover() passes the error text to classify(), gives the
// resulting kind to messageFor() and throws a ModelDiscoveryException with the two. This table
// supplies the kind names that describe() writes into the exception's longer text.
constexpr EnumTable<ModelDiscoveryErrorKind, 5> kKinds{{{
    {ModelDiscoveryErrorKind::missingApiKey, u"missingApiKey", u"missingApiKey"},
    {ModelDiscoveryErrorKind::unauthorized, u"unauthorized", u"unauthorized"},
    {ModelDiscoveryErrorKind::unreachable, u"unreachable", u"unreachable"},
    {ModelDiscoveryErrorKind::tlsFailure, u"tlsFailure", u"tlsFailure"},
    {ModelDiscoveryErrorKind::unknown, u"unknown", u"unknown"},
}}};

} // namespace

namespace model_discovery_error {

QString valueName(ModelDiscoveryErrorKind kind)
{
    return kKinds.name(kind);
}

// Searches for each word in table order, not in the order of the text: "Connection lost in TLS
// handshake" is a tlsFailure, because "tls handshake" stands above "connection". missingApiKey is
// not in the table; discover() sets that kind itself before any request is made.
ModelDiscoveryErrorKind classify(const QString& errorText)
{
    // The first word found decides, in this order: a status code beats a connection word.
    static const std::pair<const char16_t*, ModelDiscoveryErrorKind> kWords[] = {
        {u"401", ModelDiscoveryErrorKind::unauthorized},
        {u"403", ModelDiscoveryErrorKind::unauthorized},
        {u"unauthor", ModelDiscoveryErrorKind::unauthorized},
        {u"api key", ModelDiscoveryErrorKind::unauthorized},
        {u"invalid key", ModelDiscoveryErrorKind::unauthorized},
        {u"handshakeexception", ModelDiscoveryErrorKind::tlsFailure},
        {u"tlsexception", ModelDiscoveryErrorKind::tlsFailure},
        {u"certificate", ModelDiscoveryErrorKind::tlsFailure},
        // How our network layer names a failed TLS handshake.
        {u"tls handshake", ModelDiscoveryErrorKind::tlsFailure},
        {u"connection", ModelDiscoveryErrorKind::unreachable},
        {u"refused", ModelDiscoveryErrorKind::unreachable},
        {u"timeout", ModelDiscoveryErrorKind::unreachable},
        {u"timed out", ModelDiscoveryErrorKind::unreachable},
        {u"socket", ModelDiscoveryErrorKind::unreachable},
        {u"failed host lookup", ModelDiscoveryErrorKind::unreachable},
        {u"network", ModelDiscoveryErrorKind::unreachable},
    };
    // The text is lower-cased once, so a word added to the table must be in lower case or it will
    // not match.
    const QString lower = errorText.toLower();
    for (const auto& [word, kind] : kWords) {
        if (lower.contains(QStringView(word)))
            return kind;
    }
    return ModelDiscoveryErrorKind::unknown;
}

// Only the unknown kind shows errorText to the user; the other kinds replace it with fixed advice,
// which is why discover() can pass an empty text for missingApiKey.
QString messageFor(ModelDiscoveryErrorKind kind, AiProvider provider, const QString& errorText)
{
    const QString name = ai_provider::displayName(provider);
    switch (kind) {
    case ModelDiscoveryErrorKind::missingApiKey:
        return u"A "_s + name + u" API key is required to list models."_s;
    case ModelDiscoveryErrorKind::unauthorized:
        return u"Couldn't authenticate with "_s + name + u". Check your API key."_s;
    case ModelDiscoveryErrorKind::unreachable:
        // A local provider runs under the user's control, so the advice is about the server and
        // its URL, not the network.
        if (ai_provider::info(provider).isLocal)
            return u"Couldn't reach "_s + name +
                   u". Make sure it's running and the server URL is correct."_s;
        return u"Couldn't reach "_s + name + u". Check your connection."_s;
    case ModelDiscoveryErrorKind::tlsFailure:
        return u"Couldn't establish a secure connection to "_s + name +
               u". This computer may be missing the root certificate its endpoint uses, or "
               u"antivirus or a corporate proxy may be intercepting HTTPS. Installing pending "
               u"system updates usually adds missing root certificates."_s;
    case ModelDiscoveryErrorKind::unknown:
        break;
    }
    return u"Couldn't load models from "_s + name + u": "_s + errorText;
}

} // namespace model_discovery_error

namespace {

QString describe(ModelDiscoveryErrorKind kind, const QString& message)
{
    return u"ModelDiscoveryException(ModelDiscoveryErrorKind."_s +
           model_discovery_error::valueName(kind) + u"): "_s + message;
}

} // namespace

// `message` is passed by copy because describe() reads it in the same call, and moving it could
// leave that text empty. describe() takes the `kind` parameter since m_kind is set only after the
// base class.
ModelDiscoveryException::ModelDiscoveryException(ModelDiscoveryErrorKind kind, QString message)
    : MessageException(message, describe(kind, message))
    , m_kind(kind)
{
}

// Uses the same describe() as the constructor, so both texts keep one format.
QString ModelDiscoveryException::toString() const
{
    return describe(m_kind, message());
}
