// SPDX-License-Identifier: MIT
#include "halvark_core/ai/chat/anthropic_output_caps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace anthropic_output_caps {
namespace {

// Finds the output cap for a model and keeps listed caps in one JSON file, with an entry per
// server holding the fetch time and the caps. capFor asks a listing first and falls back to a
// built-in table, so it has an answer for every model name. Store reads the file afresh on each
// call and holds nothing but its path. An entry counts for 604800 seconds, and one that is older,
// undated or unreadable is treated as not there.
constexpr qint64 kKeptForSecs = 7 * 24 * 60 * 60;

bool isDate(QStringView text)
{
    return text.size() == 8 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A file that is absent, cannot be opened or does not parse gives an empty object, so callers see
// it as a file with no servers.
QJsonObject readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

std::optional<int> fromListing(const Caps& listing, const QString& model)
{
    if (const auto exact = listing.constFind(model); exact != listing.constEnd())
        return *exact;
    // Aliases name no dated snapshot; the newest snapshot of the alias stands for it.
    std::optional<int> cap;
    QString newest;
    const QString prefix = model + u'-';
    for (auto it = listing.constBegin(); it != listing.constEnd(); ++it) {
        // The rest after the prefix must be exactly eight digits. "claude-opus-4" therefore does
        // not take its cap from "claude-opus-4-5-20251101", whose rest is "5-20251101". With the
        // prefix shared, comparing whole keys as text compares the dates.
        if (it.key().startsWith(prefix) && isDate(QStringView(it.key()).sliced(prefix.size())) &&
            it.key() > newest) {
            newest = it.key();
            cap = it.value();
        }
    }
    return cap;
}

int documented(const QString& model)
{
    // Anthropic's model overview: the first prefix that matches wins; a newer model of a
    // known family gets the largest cap documented for that family.
    static const std::pair<const char16_t*, int> kCaps[] = {
        {u"claude-opus-4-0", 32000},   {u"claude-opus-4-2025", 32000},
        {u"claude-opus-4-1", 32000},   {u"claude-opus-4-5", 64000},
        {u"claude-sonnet-4-0", 64000}, {u"claude-sonnet-4-2025", 64000},
        {u"claude-sonnet-4-5", 64000}, {u"claude-haiku-4-5", 64000},
        {u"claude-3-7-sonnet", 64000}, {u"claude-3-5-sonnet", 8192},
        {u"claude-3-5-haiku", 8192},   {u"claude-3-opus", 4096},
        {u"claude-3-sonnet", 4096},    {u"claude-3-haiku", 4096},
    };
    // Prefix and family tests below are case-sensitive and written in lower case.
    const QString id = model.toLower();
    for (const auto& [prefix, cap] : kCaps) {
        if (id.startsWith(QStringView(prefix)))
            return cap;
    }
    // Reached only when no prefix matched, so "claude-3-5-haiku-20241022" has already returned
    // 8192 and does not get the 64000 of newer haiku models.
    if (id.contains(u"opus") || id.contains(u"sonnet"))
        return 128000; // Opus 4.6 to 4.8, Sonnet 4.6
    if (id.contains(u"haiku"))
        return 64000; // Haiku 4.5
    return 8192;
}

int capFor(const Caps& listing, const QString& model)
{
    return fromListing(listing, model).value_or(documented(model));
}

Store::Store(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString Store::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           u"/halvark/quellor-text/anthropic_output_caps.json"_s;
}

std::optional<Caps> Store::listing(const QString& server, const QDateTime& now) const
{
    const QJsonObject entry = readFile(m_filePath).value(server).toObject();
    const QDateTime fetchedAt =
        QDateTime::fromString(entry.value(u"fetched_at").toString(), Qt::ISODateWithMs);
    // A fetch time in the future is refused too; otherwise an entry written while the clock ran
    // ahead would outlast its week.
    if (!fetchedAt.isValid() || fetchedAt > now || fetchedAt.secsTo(now) > kKeptForSecs)
        return std::nullopt;
    Caps caps;
    const QJsonObject models = entry.value(u"max_tokens").toObject();
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        if (const int cap = it.value().toInt(); cap > 0)
            caps.insert(it.key(), cap);
    }
    // May be empty when the server listed no caps. That still counts as a kept listing, so no new
    // fetch is made and the documented caps apply.
    return caps;
}

void Store::remember(const QString& server, const Caps& caps, const QDateTime& now) const
{
    QJsonObject models;
    for (auto it = caps.constBegin(); it != caps.constEnd(); ++it)
        models.insert(it.key(), it.value());
    // Read again just before writing so the other servers' entries are carried over. This server's
    // entry is replaced whole, and models gone from its listing go with it.
    QJsonObject all = readFile(m_filePath);
    all.insert(server, QJsonObject{{u"fetched_at"_s, now.toUTC().toString(Qt::ISODateWithMs)},
                                   {u"max_tokens"_s, models}});
    if (!QDir().mkpath(QFileInfo(m_filePath).path()))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader does not
    // meet a half-written listing.
    QSaveFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

} // namespace anthropic_output_caps
