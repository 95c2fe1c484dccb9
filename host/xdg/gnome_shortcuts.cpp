// SPDX-License-Identifier: MIT
#include "host/xdg/gnome_shortcuts.h"

#include "app/core/records/logical_key_table.h"
#include "host/x11/x11_keysyms.h"

#include <QRegularExpression>

#include <memory>
#include <vector>
#include <xkbcommon/xkbcommon.h>

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

using namespace Qt::StringLiterals;

namespace {

// Binds, removes and lists the program's global shortcuts as GNOME custom keybindings, through
// GSettings. Each shortcut is an entry with a name, a command and an accelerator at a path made
// from its id, and a separate list names the paths in use. A path prefix tells our entries from
// the user's own, which stay in the list untouched. Binding replaces the whole earlier set: all
// chords are checked, old entries are reset, new ones are filled in, and the list is written last.
constexpr char kMediaKeysSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
constexpr char kEntrySchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr char kListKey[] = "custom-keybindings";
const QString kBasePath = u"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"_s;
// Our entries, and only ours, start with this.
const QString kOurPrefix = kBasePath + u"quellor-text-"_s;

// Frees a GObject or a GLib allocation at the end of the scope.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// The entry schema has no fixed path, so each settings object is given one. GLib wants such a path
// to begin and end with a slash.
Settings entrySettings(const QString& path)
{
    return Settings(g_settings_new_with_path(kEntrySchema, path.toUtf8().constData()));
}

QStringList readList(GSettings* settings)
{
    gchar** values = g_settings_get_strv(settings, kListKey);
    QStringList list;
    for (gchar** value = values; value && *value; ++value)
        list.append(QString::fromUtf8(*value));
    g_strfreev(values);
    return list;
}

bool writeList(GSettings* settings, const QStringList& list)
{
    // The byte arrays own the text that the pointers refer to, so they have to live until the call
    // returns.
    std::vector<QByteArray> bytes;
    std::vector<const gchar*> pointers;
    for (const QString& item : list)
        bytes.push_back(item.toUtf8());
    for (const QByteArray& item : bytes)
        pointers.push_back(item.constData());
    // GLib finds the end of the array by this null; an empty list is the null alone.
    pointers.push_back(nullptr);
    return g_settings_set_strv(settings, kListKey, pointers.data());
}

QString readString(GSettings* settings, const char* key)
{
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// Our path for an id: its bytes in hex, so any id makes a valid path of its own.
QString pathFor(const QString& id)
{
    // The id "copy" gives the bytes 63 6f 70 79, so its path ends in quellor-text-636f7079/.
    return kOurPrefix + QString::fromLatin1(id.toUtf8().toHex()) + u'/';
}

// The reverse of pathFor(): cuts the prefix and the closing slash, then decodes the hex, so
// 636f7079 becomes "copy" again. The path must start with our prefix, which the caller checks.
QString idFromPath(const QString& path)
{
    QString hex = path.mid(kOurPrefix.size());
    hex.chop(1);
    return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
}

// Words made only of harmless characters stay as they are; others go into single quotes, where the
// shell expands nothing. A quote inside closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'. An empty word does not match the pattern and becomes '', so it
// still counts as an argument.
QString shellQuoted(const QString& word)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_./=:,+-]+$"_s);
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

// Removes our entries' keys and our paths from the list; the list that remains.
QStringList withoutOurs(const QStringList& list)
{
    QStringList kept;
    for (const QString& path : list) {
        if (!path.startsWith(kOurPrefix)) {
            kept.append(path);
            continue;
        }
        const Settings entry = entrySettings(path);
        // Taking a path off the list does not remove the values stored under it, so each key is
        // reset as well.
        for (const char* key : {"name", "command", "binding"})
            g_settings_reset(entry.get(), key);
    }
    return kept;
}

} // namespace

// The chord in GNOME's notation, or empty text when its key has no keysym or the keysym no name;
// bind() takes empty as a key that cannot be bound. Modifiers come in the fixed order of kOrder,
// so control and shift with a keysym named F5 give <Control><Shift>F5.
QString gnomeAccelerator(const KeyChord& chord)
{
    std::optional<std::uint32_t> logical;
    if (chord.key.kind == KeyboardKey::Kind::logical)
        logical = chord.key.code;
    else
        logical = logical_keys::logicalKey(chord.key.code);
    const auto keysym = logical ? x11::keysymForQtKey(*logical) : std::nullopt;
    char name[64];
    if (!keysym || xkb_keysym_get_name(*keysym, name, sizeof name) <= 0)
        return {};
    static const QList<std::pair<QString, QString>> kOrder{{u"control"_s, u"<Control>"_s},
                                                           {u"alt"_s, u"<Alt>"_s},
                                                           {u"shift"_s, u"<Shift>"_s},
                                                           {u"meta"_s, u"<Super>"_s}};
    QString text;
    if (chord.modifiers) {
        for (const auto& [modifier, label] : kOrder) {
            if (chord.modifiers->contains(modifier))
                text += label;
        }
    }
    return text + QString::fromLatin1(name);
}

GnomeShortcuts::GnomeShortcuts(QString program)
    : m_program(std::move(program))
{
}

// GLib ends the program when settings are opened for a schema that is not installed or an unknown
// key is read, so the methods that touch the settings ask here first.
bool GnomeShortcuts::available()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* list = g_settings_schema_source_lookup(source, kMediaKeysSchema, TRUE);
    GSettingsSchema* entry = g_settings_schema_source_lookup(source, kEntrySchema, TRUE);
    const bool found = list && entry && g_settings_schema_has_key(list, kListKey);
    // A successful lookup returns a reference that has to be given back, and the unref call does
    // not accept null.
    if (list)
        g_settings_schema_unref(list);
    if (entry)
        g_settings_schema_unref(entry);
    return found;
}

QString GnomeShortcuts::place() const
{
    return u"in GNOME's keyboard shortcuts"_s;
}

QString GnomeShortcuts::chordText(const KeyChord& chord) const
{
    return gnomeAccelerator(chord);
}

QString GnomeShortcuts::commandFor(const QStringList& arguments) const
{
    QStringList words{shellQuoted(m_program)};
    for (const QString& argument : arguments)
        words.append(shellQuoted(argument));
    return words.join(u' ');
}

std::optional<QString> GnomeShortcuts::bind(const QList<DesktopShortcut>& shortcuts)
{
    if (!available())
        return u"GNOME's keyboard shortcut settings are not installed"_s;
    // All chords are checked before the first write, so one that cannot be bound leaves the
    // earlier shortcuts as they were.
    for (const DesktopShortcut& shortcut : shortcuts) {
        if (gnomeAccelerator(shortcut.chord).isEmpty())
            return u"GNOME cannot bind the key of %1"_s.arg(shortcut.name);
    }
    const Settings list(g_settings_new(kMediaKeysSchema));
    // This has to come before the new entries are written: a shortcut that keeps its id keeps its
    // path, and a later reset would wipe its new values.
    QStringList paths = withoutOurs(readList(list.get()));
    for (const DesktopShortcut& shortcut : shortcuts) {
        const QString path = pathFor(shortcut.id);
        const Settings entry = entrySettings(path);
        g_settings_set_string(entry.get(), "name", shortcut.name.toUtf8().constData());
        g_settings_set_string(entry.get(), "command",
                              commandFor(shortcut.arguments).toUtf8().constData());
        g_settings_set_string(entry.get(), "binding",
                              gnomeAccelerator(shortcut.chord).toUtf8().constData());
        paths.append(path);
    }
    // Written after the entries, so a path new to the list already has its name, command and key.
    const bool written = writeList(list.get(), paths);
    // Written to the settings store before a short-lived command line ends.
    g_settings_sync();
    if (!written)
        return u"GNOME's keyboard shortcut settings could not be written"_s;
    return std::nullopt;
}

std::optional<QString> GnomeShortcuts::unbind()
{
    if (!available())
        return u"GNOME's keyboard shortcut settings are not installed"_s;
    const Settings list(g_settings_new(kMediaKeysSchema));
    const QStringList before = readList(list.get());
    const QStringList kept = withoutOurs(before);
    // With none of our paths in the list there is nothing to write, and that counts as success.
    const bool written = kept == before || writeList(list.get(), kept);
    g_settings_sync();
    if (!written)
        return u"GNOME's keyboard shortcut settings could not be written"_s;
    return std::nullopt;
}

QList<std::pair<QString, QString>> GnomeShortcuts::bound() const
{
    QList<std::pair<QString, QString>> ours;
    if (!available())
        return ours;
    const Settings list(g_settings_new(kMediaKeysSchema));
    for (const QString& path : readList(list.get())) {
        if (!path.startsWith(kOurPrefix))
            continue;
        const Settings entry = entrySettings(path);
        // The accelerator is the stored one, so a key changed in GNOME's own settings shows up
        // here.
        ours.append({idFromPath(path), readString(entry.get(), "binding")});
    }
    return ours;
}
