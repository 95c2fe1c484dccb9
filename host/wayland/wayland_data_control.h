// SPDX-License-Identifier: MIT
#pragma once

#include "app/services/platform/clipboard_access.h"
#include "app/services/platform/clipboard_sequence.h"
#include "app/services/platform/primary_selection.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class WaylandConnection;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

// The clipboard and the primary selection through the data-control protocol (wlroots
// compositors, KWin): read and written whatever program has the focus, so the highlighted
// text is captured without a keystroke and the user's clipboard comes back after a paste.
class WaylandDataControl final : public QObject,
                                 public ClipboardAccess,
                                 public PrimarySelection,
                                 public ClipboardSequence {
    Q_OBJECT

public:
    // A read slower than this means the owner does not answer.
    static constexpr int kReadTimeoutMs = 1000;

    explicit WaylandDataControl(WaylandConnection& connection, QObject* parent = nullptr);
    ~WaylandDataControl() override;

    // The compositor offers the protocol (and a seat to use it on).
    bool isAvailable() const { return m_device != nullptr; }
    // Version 2 of the protocol: the primary selection too.
    bool hasPrimarySelection() const;

    QFuture<ClipboardSnapshot> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    QString text() override;
    void setText(const QString& text, bool temporary, std::function<void()> onFetched) override;

    Reach reach() const override { return Reach::anyTime; }
    QFuture<QString> read() override;

    // Owner changes of the clipboard seen since start; none without the protocol.
    std::optional<qint64> current() const override;

    struct Offer;
    struct Source;
    // The compositor cancelled one of our sources (another program took the clipboard).
    void forgetSource(Source* source);

private:
    static void onDataOffer(void* data, zwlr_data_control_device_v1* device,
                            zwlr_data_control_offer_v1* offer);
    static void onSelection(void* data, zwlr_data_control_device_v1* device,
                            zwlr_data_control_offer_v1* offer);
    static void onFinished(void* data, zwlr_data_control_device_v1* device);
    static void onPrimarySelection(void* data, zwlr_data_control_device_v1* device,
                                   zwlr_data_control_offer_v1* offer);

    // Reads every format at once, waiting on the owner for each.
    ClipboardSnapshot readSnapshot();
    void replaceOffer(Offer*& slot, zwlr_data_control_offer_v1* offer);
    // The bytes of one format of an offer; none when the owner did not answer in time.
    std::optional<QByteArray> receive(const Offer& offer, const QString& mimeType);
    QString textOf(const Offer* offer);
    void setFormats(QList<std::pair<QString, QByteArray>> formats, std::function<void()> onFetched);
    void dropDevice();

    WaylandConnection& m_connection;
    zwlr_data_control_device_v1* m_device = nullptr;
    QHash<zwlr_data_control_offer_v1*, Offer*> m_offers;
    Offer* m_clipboard = nullptr;
    Offer* m_primary = nullptr;
    qint64 m_changes = 0;
    // Every source of ours the compositor has not cancelled yet; the last one set is the
    // clipboard while it lives, and reading it back must not wait on ourselves.
    QList<Source*> m_sources;
    Source* m_ownSource = nullptr;
};
