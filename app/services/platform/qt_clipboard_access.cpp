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
// CopyQ's mark for the same.
const QString kCopyQHiddenHint = u"application/x-copyq-hidden"_s;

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
        if (mimeType != kPasswordManagerHint && mimeType != kCopyQHiddenHint && m_onFetched &&
            !m_fetched.exchange(true))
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

QFuture<ClipboardSnapshot> QtClipboardAccess::snapshot()
{
    return QtFuture::makeReadyFuture(readNow(kSnapshotDeadlineMs));
}

ClipboardSnapshot QtClipboardAccess::readNow(int deadlineMs)
{
    ClipboardSnapshot snapshot;
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    QElapsedTimer clock;
    clock.start();
    const QStringList formats = data->formats();
    for (const QString& format : formats) {
        if (format == kQtImageFormat)
            continue;
        // Past the deadline every further read would wait as long; those formats are lost.
        if (clock.elapsed() >= deadlineMs) {
            snapshot.notKept.append(format);
            continue;
        }
        snapshot.formats.append({format, data->data(format)});
    }
    return snapshot;
}

void QtClipboardAccess::restore(const ClipboardSnapshot& snapshot)
{
    if (snapshot.isEmpty()) {
        clipboard()->clear(QClipboard::Clipboard);
        return;
    }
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
    if (temporary) {
        data->setData(kCopyQHiddenHint, QByteArrayLiteral("1"));
        data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    }
    clipboard()->setMimeData(data, QClipboard::Clipboard);
}
