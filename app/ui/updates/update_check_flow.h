// SPDX-License-Identifier: MIT
#pragma once

#include "halvark_updates/update_status.h"

#include <QFuture>
#include <QString>

#include <functional>

class QWidget;
class UpdateService;

// What the on-demand check tells the user about one result.
struct UpdateResultMessage {
    QString title;
    QString text;
    QString detail; // a second paragraph, or empty
    bool offersChangelog = false;
};

UpdateResultMessage updateResultMessage(const UpdateStatus& status);

// The check the user asked for: a progress indicator that a click outside does not
// dismiss while the manifest is read, then the result in a dialog. It ignores the
// automatic-check setting and the time of the last check, and stores neither a time nor
// a skipped version. Completes when the result dialog closes (at once when the window is
// gone by then).
QFuture<void> runUpdateCheck(QWidget* window, UpdateService& service,
                             std::function<void()> openChangelog);
