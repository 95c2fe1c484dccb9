// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user: a later start asks the running one to show its window and
// ends, so the hotkeys are never grabbed twice.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // In the user's private runtime directory.
    static QString defaultSocketPath();

    // True when another copy runs and got the request (sent when `show` is true).
    bool handOver(bool show);
    // Asks the running copy to capture the selection and open the palette (no transform id)
    // or apply the transform; false when no copy runs.
    bool sendTrigger(const QString& transformId = {});
    // Starts answering later starts; false when the socket cannot be created.
    bool listen();

signals:
    void showRequested();
    // Empty id: the palette.
    void triggerRequested(const QString& transformId);

private:
    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};
