// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

// One running copy per user: a later start asks the running one to show its window (or
// to open Settings on a page, or to act as the hotkey) and ends, so the hotkeys are never grabbed
// twice.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // What a later start asks of the running copy.
    struct Request {
        bool show = true;                     // bring up the window (not for a login start)
        std::optional<QString> settingsPage;  // open Settings on this page
        bool trigger = false;                 // act as the hotkey: the palette, or...
        std::optional<QString> transformId{}; // ...this transform's hotkey
    };

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's private runtime directory.
    static QString defaultSocketPath();

    // True when another copy runs and got the request.
    bool handOver(const Request& request);
    // Starts answering later starts; false when the socket cannot be created.
    bool listen();

signals:
    void showRequested();
    // The page as sent; the receiver checks it.
    void settingsRequested(const QString& page);
    // `trigger`: an empty id for the palette, else the transform's id as sent (the receiver
    // checks it).
    void triggerRequested(const QString& transformId);

private:
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
