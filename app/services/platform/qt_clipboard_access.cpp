// SPDX-License-Identifier: MIT
#include "app/services/platform/qt_clipboard_access.h"

#include <QClipboard>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Qt derives this one from the image formats; copying the real formats is enough.
const QString kQtImageFormat = u"application/x-qt-image"_s;
// Clipboard managers that honour it keep our temporary results out of their history.
const QString kPasswordManagerHint = u"x-kde-passwordManagerHint"_s;
// A read this slow means the owner does not answer; further formats would block as long.
constexpr qint64 kSlowReadMs = 1000;

// Notes when the target program first fetches the data, so the clipboard is put back only
// after the paste really happened.
class TrackedMimeData : public QMimeData {
public:
    explicit TrackedMimeData(std::function<void()> onFetched)
        : m_onFetched(std::move(onFetched))
    {
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (mimeType != kPasswordManagerHint && m_onFetched && !m_fetched.exchange(true))
            m_onFetched();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> m_onFetched;
    mutable std::atomic_bool m_fetched = false;
};

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

} // namespace

QtClipboardAccess::QtClipboardAccess(bool writesWithoutFocus)
    : m_writesWithoutFocus(writesWithoutFocus)
{
}

ClipboardSnapshot QtClipboardAccess::snapshot()
{
    ClipboardSnapshot snapshot;
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    QElapsedTimer clock;
    clock.start();
    const QStringList formats = data->formats();
    if (clock.elapsed() > kSlowReadMs) {
        qWarning().noquote() << "[Quellor Text] The clipboard owner is not answering; its "
                                "content cannot be saved.";
        return snapshot;
    }
    for (const QString& format : formats) {
        if (format == kQtImageFormat)
            continue;
        clock.restart();
        QByteArray bytes = data->data(format);
        if (clock.elapsed() > kSlowReadMs) {
            qWarning().noquote() << "[Quellor Text] The clipboard owner stopped answering; "
                                    "only part of its content was saved.";
            break;
        }
        snapshot.formats.append({format, std::move(bytes)});
    }
    return snapshot;
}

void QtClipboardAccess::restore(const ClipboardSnapshot& snapshot)
{
    if (snapshot.isEmpty())
        return;
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    clipboard()->setMimeData(data, QClipboard::Clipboard);
}

QString QtClipboardAccess::text()
{
    // GTK programs hand "text/plain;charset=utf-8", which QMimeData::text() asks for first,
    // over with CRLF line ends, as MIME text must have them; on X11 Qt fetches
    // "text/plain" as UTF8_STRING, the text as the program holds it.
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (data && QGuiApplication::platformName() == u"xcb" && data->hasFormat(u"text/plain"_s))
        return QString::fromUtf8(data->data(u"text/plain"_s));
    return clipboard()->text(QClipboard::Clipboard);
}

void QtClipboardAccess::setText(const QString& text, bool temporary,
                                std::function<void()> onFetched)
{
    if (!temporary && !onFetched) {
        clipboard()->setText(text, QClipboard::Clipboard);
        return;
    }
    auto* data = new TrackedMimeData(std::move(onFetched));
    data->setText(text);
    if (temporary)
        data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    clipboard()->setMimeData(data, QClipboard::Clipboard);
}
