// SPDX-License-Identifier: MIT
#include "host/xdg/xdg_autostart.h"

#include "app/cli/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// Keeps launch at login as a single desktop entry file, which is the whole state: nothing is
// cached, so isEnabled reads the file anew on each call. Enabling writes entryText, which embeds
// the command built by execLine; disabling deletes the file. An empty executable falls back to the
// running program's own path, which needs the application object to exist already.
XdgAutostart::XdgAutostart(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath))
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath()
                                        : std::move(executable))
{
}

QString XdgAutostart::defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/autostart/quellor-text.desktop"_s;
}

bool XdgAutostart::isEnabled() const
{
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // Keys count only inside the [Desktop Entry] group, so a Hidden=true under another heading
    // does not switch the entry off.
    bool inEntry = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"Hidden" && value == u"true")
            return false;
        if (key == u"X-GNOME-Autostart-enabled" && value == u"false")
            return false;
    }
    return true;
}

// The order of steps matters: shell-like quoting comes first, then its backslashes are doubled for
// the entry's string format. For example /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b". A
// percent sign alone asks for no quotes: /opt/50%/app becomes /opt/50%%/app.
QString XdgAutostart::execLine(const QString& executable)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`="_s;
    bool needsQuotes = false;
    for (const QChar c : executable) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString program = executable;
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : executable) {
            // These four characters keep a special meaning inside double quotes, so each needs a
            // backslash there.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        program = u'"' + quoted + u'"';
    }
    // A backslash is itself escaped in the entry's string values.
    program.replace(u"\\"_s, u"\\\\"_s);
    // A percent sign is a field code in Exec.
    program.replace(u"%"_s, u"%%"_s);
    return program + u' ' + kLaunchedAtLoginFlag;
}

QString XdgAutostart::entryText() const
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name=Quellor Text\n"
           u"Comment=Select text anywhere, transform it, paste it back\n"
           u"Exec="_s +
           execLine(m_executable) +
           u"\n"
           u"Icon=quellor-text\n"
           u"Terminal=false\n"
           u"X-GNOME-Autostart-enabled=true\n"
           // The tray may not exist yet right at login.
           u"X-GNOME-Autostart-Delay=2\n"
           u"X-KDE-autostart-after=panel\n"
           u"X-LXQt-Need-Tray=true\n"_s;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) const
{
    if (!enabled) {
        // An entry that is already absent counts as success.
        if (!QFileInfo::exists(m_entryPath))
            return std::nullopt;
        QFile file(m_entryPath);
        if (!file.remove())
            return u"Could not remove "_s + m_entryPath + u": "_s + file.errorString();
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath()))
        return u"Could not create the folder of "_s + m_entryPath;
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the earlier entry as it was.
    QSaveFile file(m_entryPath);
    const QByteArray bytes = entryText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return u"Could not write "_s + m_entryPath + u": "_s + file.errorString();
    return std::nullopt;
}
