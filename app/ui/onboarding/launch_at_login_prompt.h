// SPDX-License-Identifier: MIT
#pragma once

#include <QFuture>
#include <QVariant>

class QWidget;

// Asks whether to start with the session. Answers the LaunchAtLoginChoice as an integer,
// or nothing when the prompt was dismissed without a choice (Escape, a click outside).
QFuture<QVariant> showLaunchAtLoginPromptDialog(QWidget* window);
