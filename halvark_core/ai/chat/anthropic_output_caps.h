// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The output caps (max_tokens) of Anthropic's models. Every request must name one; the
// model's own cap from the listing means a long rewrite is not cut short by a small
// default. Listings are kept on disk per server for a week, so a run (a command-line run
// in particular) needs no listing round trip first.
namespace anthropic_output_caps {

using Caps = QHash<QString, int>; // listed model id -> max_tokens

// The model's cap in a listing: the entry with its id, or, for an alias such as
// "claude-haiku-4-5", the newest dated entry of it ("claude-haiku-4-5-20251001").
std::optional<int> fromListing(const Caps& listing, const QString& model);

// The largest cap Anthropic documents for the model's family; 8192 for a model of no
// known family (a proxy serving other models).
int documented(const QString& model);

// fromListing, else documented.
int capFor(const Caps& listing, const QString& model);

// The listings kept on disk, one per server address.
class Store {
public:
    explicit Store(QString filePath = defaultFilePath());

    // $XDG_CACHE_HOME/halvark/quellor-text/anthropic_output_caps.json
    static QString defaultFilePath();

    // The server's listing when one younger than a week is kept.
    std::optional<Caps> listing(const QString& server, const QDateTime& now) const;
    // Keeps the server's listing (the others stay); a file that cannot be written costs
    // only the next run a listing.
    void remember(const QString& server, const Caps& caps, const QDateTime& now) const;

private:
    QString m_filePath;
};

} // namespace anthropic_output_caps
