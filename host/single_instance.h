// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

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

    enum class Outcome {
        handedOver, // another copy runs and got the request
        serving,    // this copy runs and answers later starts
        alone,      // this copy runs but cannot answer later starts (no socket)
        unanswered, // another copy holds the claim but never answered
    };

    // Copies started at the same moment wait this long for the one that won to answer.
    static constexpr int kWaitForRunningCopyMs = 5000;

    // Hands the request to the running copy, or claims the place and starts answering later
    // starts. Of copies started together exactly one serves; the others hand over to it.
    Outcome start(const Request& request, int waitMs = kWaitForRunningCopyMs);

    // True when another copy runs and got the request.
    bool handOver(const Request& request);
    // Claims the place (a lock beside the socket) and starts answering later starts; false
    // when another live copy holds the claim or the socket cannot be created.
    bool listen();

signals:
    void showRequested();
    // The page as sent; the receiver checks it.
    void settingsRequested(const QString& page);
    // `trigger`: an empty id for the palette, else the transform's id as sent (the receiver
    // checks it).
    void triggerRequested(const QString& transformId);

private:
    enum class Claim { taken, heldByAnother, unavailable };
    Claim claim();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
