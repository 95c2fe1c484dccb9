// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/update_config.h"
#include "halvark_updates/update_status.h"

#include <QFuture>
#include <QObject>

#include <optional>

class QNetworkAccessManager;

// Reads the release manifest and compares its version with ours. A check never fails:
// every problem becomes UpdateCheckFailed with a message for the user.
class UpdateService : public QObject {
    Q_OBJECT

public:
    // The manifest is a few hundred bytes: anything much larger, or slower, is not one.
    struct Limits {
        int timeoutMs = 15000;
        qint64 maxBodyBytes = 1024 * 1024;
    };

    explicit UpdateService(UpdateConfig config, QObject* parent = nullptr);
    UpdateService(UpdateConfig config, Limits limits, QObject* parent = nullptr);
    ~UpdateService() override;

    const UpdateConfig& config() const { return m_config; }

    QFuture<UpdateStatus> checkForUpdate();
    UpdateStatus evaluate(const LatestRelease& release) const;

private:
    QNetworkAccessManager& network();

    UpdateConfig m_config;
    Limits m_limits;
    QNetworkAccessManager* m_network = nullptr;
};

// Whether `candidate` should be announced although the user skipped `skipped`: false
// when the candidate is not a version; otherwise true unless a valid skipped version is
// at least as new.
bool isVersionAfter(const QString& candidate, const std::optional<QString>& skipped);
