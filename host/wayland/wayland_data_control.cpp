// SPDX-License-Identifier: MIT
#include "host/wayland/wayland_data_control.h"

#include "host/wayland/wayland_connection.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

using namespace Qt::StringLiterals;

namespace {

// Reads and sets the clipboard, and reads the primary selection, through a data-control device on
// the shared connection. Incoming offers are collected with their formats, then a selection event
// puts one of them in the clipboard or primary slot; reading asks its owner for bytes over a pipe.
// Setting creates a source that holds all bytes in memory and answers each request with a
// PipeWriter until the compositor cancels it. Content this process owns is read from memory,
// because the event loop that would answer the pipe is the one waiting on it.
const QString kPasswordManagerHint = u"x-kde-passwordManagerHint"_s;
// Text formats, most precise first; X11 programs under XWayland ask for the older names.
const QStringList kTextFormats{u"text/plain;charset=utf-8"_s, u"UTF8_STRING"_s, u"text/plain"_s,
                               u"TEXT"_s, u"STRING"_s};

// Writes one answer into the pipe a reader handed us, a piece whenever it has room, so a
// slow or stuck reader never blocks the event loop.
class PipeWriter : public QObject {
public:
    // Takes ownership of fd, which the destructor closes. The first write happens when the
    // notifier reports room, not in the constructor.
    PipeWriter(int fd, QByteArray bytes, QObject* parent)
        : QObject(parent)
        , m_fd(fd)
        , m_bytes(std::move(bytes))
        , m_notifier(fd, QSocketNotifier::Write, this)
    {
        // Without O_NONBLOCK a write larger than the free room would block the event loop in place
        // of returning EAGAIN.
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, &PipeWriter::writeSome);
    }
    ~PipeWriter() override { close(m_fd); }

private:
    void writeSome()
    {
        while (m_offset < m_bytes.size()) {
            const ssize_t written =
                ::write(m_fd, m_bytes.constData() + m_offset, size_t(m_bytes.size() - m_offset));
            if (written < 0 && errno == EINTR)
                continue;
            // The pipe is full: m_offset keeps the place and the notifier calls again. If 65536 of
            // 100000 bytes went through, the next call sends the remaining 34464.
            if (written < 0 && errno == EAGAIN)
                return;
            if (written <= 0)
                break; // the reader went away
            m_offset += written;
        }
        m_notifier.setEnabled(false);
        // Deferred because this runs inside a signal of m_notifier, a member of this object.
        // Destruction closes the pipe, which is how the reader learns the data has ended; empty
        // content gets here without a write.
        deleteLater();
    }

    int m_fd;
    QByteArray m_bytes;
    qsizetype m_offset = 0;
    QSocketNotifier m_notifier;
};

} // namespace

// One selection on offer. m_offers owns it, while m_clipboard and m_primary only point at it.
struct WaylandDataControl::Offer {
    zwlr_data_control_offer_v1* proxy = nullptr;
    QStringList formats;
};

// Content we put on the clipboard. It lives in m_sources until it is cancelled, the connection is
// lost or the owner is destroyed, so late readers of a replaced source can still be answered.
struct WaylandDataControl::Source {
    WaylandDataControl* owner = nullptr;
    zwlr_data_control_source_v1* proxy = nullptr;
    QList<std::pair<QString, QByteArray>> formats;
    std::function<void()> onFetched;
};

namespace {

// Called once per format, between onDataOffer() and the selection event that names the offer, so
// the list keeps the owner's order.
const zwlr_data_control_offer_v1_listener kOfferListener = {
    [](void* data, zwlr_data_control_offer_v1*, const char* mimeType) {
        static_cast<WaylandDataControl::Offer*>(data)->formats.append(QString::fromUtf8(mimeType));
    },
};

// A program wants one format of our source. The descriptor is ours from here: it goes to a
// PipeWriter, or is closed when the format is not in the list, which the reader sees as an empty
// answer.
void sourceSend(void* data, zwlr_data_control_source_v1*, const char* mimeType, int fd)
{
    auto* source = static_cast<WaylandDataControl::Source*>(data);
    const QString format = QString::fromUtf8(mimeType);
    for (const auto& [name, bytes] : source->formats) {
        if (name != format)
            continue;
        // Clipboard managers may look at the hint just to decide whether to skip the content, so
        // reading it does not count as a fetch. The exchange empties the callback before calling
        // it, so it runs at most once even if several formats are read.
        if (format != kPasswordManagerHint && source->onFetched)
            std::exchange(source->onFetched, nullptr)();
        // Parented to the owner, not the source, and given its own copy of the bytes, so a
        // transfer under way survives the source being cancelled.
        new PipeWriter(fd, bytes, source->owner);
        return;
    }
    close(fd);
}

} // namespace

// The cancelled event needs the class's private list, so its handler is a member.
struct WaylandDataControlSourceEvents {
    // The proxy is destroyed here, and forgetSource() then deletes the struct, so source must not
    // be used after that call.
    static void cancelled(void* data, zwlr_data_control_source_v1* proxy)
    {
        auto* source = static_cast<WaylandDataControl::Source*>(data);
        zwlr_data_control_source_v1_destroy(proxy);
        source->proxy = nullptr;
        source->owner->forgetSource(source);
    }
};

WaylandDataControl::WaylandDataControl(WaylandConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    // Without the manager or a seat m_device stays null: isAvailable() is false, current() is
    // empty and setFormats() does nothing.
    if (!connection.dataControl() || !connection.seat())
        return;
    m_device =
        zwlr_data_control_manager_v1_get_data_device(connection.dataControl(), connection.seat());
    static const zwlr_data_control_device_v1_listener deviceListener = {
        &WaylandDataControl::onDataOffer,
        &WaylandDataControl::onSelection,
        &WaylandDataControl::onFinished,
        &WaylandDataControl::onPrimarySelection,
    };
    zwlr_data_control_device_v1_add_listener(m_device, &deviceListener, this);
    connect(&connection, &WaylandConnection::lost, this, [this] {
        // The proxies died with the connection.
        m_device = nullptr;
        // Only our structs are deleted; no destroy request is made for their proxies. Clearing the
        // lists and slots leaves the destructor nothing to release twice.
        qDeleteAll(m_offers);
        m_offers.clear();
        m_clipboard = m_primary = nullptr;
        for (Source* source : std::as_const(m_sources))
            source->proxy = nullptr;
        qDeleteAll(m_sources);
        m_sources.clear();
        m_ownSource = nullptr;
    });
    // The current selections arrive right after binding.
    connection.roundtrip();
}

WaylandDataControl::~WaylandDataControl()
{
    dropDevice();
    for (Source* source : std::as_const(m_sources)) {
        if (source->proxy)
            zwlr_data_control_source_v1_destroy(source->proxy);
    }
    qDeleteAll(m_sources);
}

// Shared by the destructor and onFinished(). It leaves the sources alone, and it may run twice
// because everything it frees is cleared.
void WaylandDataControl::dropDevice()
{
    for (Offer* offer : std::as_const(m_offers)) {
        zwlr_data_control_offer_v1_destroy(offer->proxy);
        delete offer;
    }
    m_offers.clear();
    m_clipboard = m_primary = nullptr;
    if (m_device)
        zwlr_data_control_device_v1_destroy(m_device);
    m_device = nullptr;
}

bool WaylandDataControl::hasPrimarySelection() const
{
    return m_device && m_connection.dataControlVersion() >= 2;
}

void WaylandDataControl::onDataOffer(void* data, zwlr_data_control_device_v1*,
                                     zwlr_data_control_offer_v1* proxy)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    auto* offer = new Offer{proxy, {}};
    self->m_offers.insert(proxy, offer);
    // The format events follow this one directly, so the listener has to be attached before the
    // handler returns.
    zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, offer);
}

void WaylandDataControl::onSelection(void* data, zwlr_data_control_device_v1*,
                                     zwlr_data_control_offer_v1* proxy)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    // A null proxy means the clipboard is now empty. That counts as a change too, as does the
    // selection reported at start.
    self->replaceOffer(self->m_clipboard, proxy);
    ++self->m_changes;
}

void WaylandDataControl::onPrimarySelection(void* data, zwlr_data_control_device_v1*,
                                            zwlr_data_control_offer_v1* proxy)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    self->replaceOffer(self->m_primary, proxy);
}

void WaylandDataControl::onFinished(void* data, zwlr_data_control_device_v1*)
{
    static_cast<WaylandDataControl*>(data)->dropDevice();
}

void WaylandDataControl::replaceOffer(Offer*& slot, zwlr_data_control_offer_v1* proxy)
{
    Offer* previous = slot;
    slot = proxy ? m_offers.value(proxy) : nullptr;
    // Checked after the slot has its new value, so an offer that is still in either slot is kept
    // and only one that neither uses is freed.
    if (previous && previous != m_clipboard && previous != m_primary) {
        m_offers.remove(previous->proxy);
        zwlr_data_control_offer_v1_destroy(previous->proxy);
        delete previous;
    }
}

// Blocks for at most kReadTimeoutMs in total, not per piece: if the first piece takes 400 ms, 600
// ms remain for the rest. Bytes from an unfinished answer are dropped. An empty array means the
// owner sent nothing, which differs from no value.
std::optional<QByteArray> WaylandDataControl::receive(const Offer& offer, const QString& mimeType)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    zwlr_data_control_offer_v1_receive(offer.proxy, mimeType.toUtf8().constData(), fds[1]);
    // libwayland duplicated the descriptor when it queued the request. Our copy must go, or the
    // pipe would keep a writer and read() would never report the end.
    close(fds[1]);
    // The request has to leave now: the event loop that normally flushes does not turn while we
    // wait below.
    m_connection.flush();

    // The owner is another program, which answers on its own: waiting here is safe.
    QByteArray bytes;
    QDeadlineTimer deadline(kReadTimeoutMs);
    char buffer[65536];
    for (;;) {
        pollfd poller{fds[0], POLLIN, 0};
        // Clamped at 0 because a negative timeout makes poll() wait forever. With 0 it still picks
        // up data that is already there.
        const int ready = poll(&poller, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            close(fds[0]);
            return std::nullopt;
        }
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fds[0]);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    close(fds[0]);
    return bytes;
}

QString WaylandDataControl::textOf(const Offer* offer)
{
    if (!offer)
        return {};
    for (const QString& format : kTextFormats) {
        if (!offer->formats.contains(format))
            continue;
        // Only the best format present is asked for. If it fails no other is tried, so a silent
        // owner costs one timeout, not five.
        if (const auto bytes = receive(*offer, format))
            return QString::fromUtf8(*bytes);
        qWarning().noquote() << "[Quellor Text] The program holding the selection did not "
                                "answer in time.";
        return {};
    }
    return {};
}

QFuture<ClipboardSnapshot> WaylandDataControl::snapshot()
{
    // The read has finished by the time the future is returned, so the caller is blocked
    // meanwhile.
    return QtFuture::makeReadyFuture(readSnapshot());
}

ClipboardSnapshot WaylandDataControl::readSnapshot()
{
    ClipboardSnapshot snapshot;
    if (m_ownSource) {
        snapshot.formats = m_ownSource->formats;
        return snapshot;
    }
    QClipboard* qtClipboard = QGuiApplication::clipboard();
    if (qtClipboard->ownsClipboard()) {
        // Our own window copied it; Qt answers from memory.
        if (const QMimeData* data = qtClipboard->mimeData(QClipboard::Clipboard)) {
            for (const QString& format : data->formats())
                snapshot.formats.append({format, data->data(format)});
        }
        return snapshot;
    }
    if (!m_clipboard)
        return snapshot;
    for (const QString& format : std::as_const(m_clipboard->formats)) {
        const auto bytes = receive(*m_clipboard, format);
        if (!bytes) {
            qWarning().noquote() << "[Quellor Text] The clipboard owner stopped answering; "
                                    "only part of its content was saved.";
            // An owner that failed once would probably cost another full timeout for each format
            // left, so the formats read so far are returned as they are.
            break;
        }
        snapshot.formats.append({format, *bytes});
    }
    return snapshot;
}

void WaylandDataControl::restore(const ClipboardSnapshot& snapshot)
{
    // An empty snapshot leaves the current clipboard as it is; it does not clear it.
    if (snapshot.isEmpty())
        return;
    setFormats(snapshot.formats, {});
}

QString WaylandDataControl::text()
{
    if (m_ownSource) {
        // Goes in the source's own order, not that of kTextFormats. After setText() the first
        // entry matches; a restored snapshot may hold text further down, or none.
        for (const auto& [format, bytes] : std::as_const(m_ownSource->formats)) {
            if (kTextFormats.contains(format))
                return QString::fromUtf8(bytes);
        }
        return {};
    }
    if (QGuiApplication::clipboard()->ownsClipboard())
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    return textOf(m_clipboard);
}

void WaylandDataControl::setText(const QString& text, bool temporary,
                                 std::function<void()> onFetched)
{
    const QByteArray bytes = text.toUtf8();
    QList<std::pair<QString, QByteArray>> formats;
    // The same UTF-8 bytes go out under all five names, and a temporary text adds the hint as a
    // sixth format.
    for (const QString& format : kTextFormats)
        formats.append({format, bytes});
    if (temporary)
        formats.append({kPasswordManagerHint, QByteArrayLiteral("secret")});
    setFormats(std::move(formats), std::move(onFetched));
}

void WaylandDataControl::setFormats(QList<std::pair<QString, QByteArray>> formats,
                                    std::function<void()> onFetched)
{
    if (!m_device || !m_connection.dataControl())
        return;
    // The protocol lets a source be set as selection only once, so each call makes a new one.
    auto* source = new Source{this, nullptr, std::move(formats), std::move(onFetched)};
    source->proxy = zwlr_data_control_manager_v1_create_data_source(m_connection.dataControl());
    static const zwlr_data_control_source_v1_listener sourceListener = {
        &sourceSend,
        &WaylandDataControlSourceEvents::cancelled,
    };
    zwlr_data_control_source_v1_add_listener(source->proxy, &sourceListener, source);
    // All formats must be offered before set_selection; the protocol treats a later offer as an
    // error.
    for (const auto& [format, bytes] : std::as_const(source->formats))
        zwlr_data_control_source_v1_offer(source->proxy, format.toUtf8().constData());
    zwlr_data_control_device_v1_set_selection(m_device, source->proxy);
    m_sources.append(source);
    // Set without waiting for the compositor, so a read right after this is answered from memory.
    // The previous source stays in m_sources until its cancelled event.
    m_ownSource = source;
    m_connection.flush();
}

void WaylandDataControl::forgetSource(Source* source)
{
    m_sources.removeOne(source);
    // When we replace our own source A with B, A's cancelled event arrives while m_ownSource is
    // already B, which must stay.
    if (m_ownSource == source)
        m_ownSource = nullptr;
    delete source;
}

QFuture<QString> WaylandDataControl::read()
{
    QClipboard* qtClipboard = QGuiApplication::clipboard();
    // A selection made in our own window comes from Qt's memory, for the same reason as in
    // readSnapshot().
    if (qtClipboard->ownsSelection())
        return QtFuture::makeReadyFuture(qtClipboard->text(QClipboard::Selection));
    return QtFuture::makeReadyFuture(textOf(m_primary));
}

std::optional<qint64> WaylandDataControl::current() const
{
    if (!m_device)
        return std::nullopt;
    // Counts clipboard events only, including those our own setText() causes; the primary
    // selection does not change it.
    return m_changes;
}
