// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

class AppActions;
class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;
class UpdateScheduler;

// The notice bar at the top of the full window while the background check announces a
// release: its version, the changelog, skipping that version, and dismissing the notice.
class UpdateBanner : public QFrame {
    Q_OBJECT

public:
    UpdateBanner(UpdateScheduler& scheduler, AppActions& actions, QWidget* parent = nullptr);

    ElidedLabel* message() const { return m_message; }
    QPushButton* changelogButton() const { return m_changelog; }
    QPushButton* skipButton() const { return m_skip; }
    QToolButton* dismissButton() const { return m_dismiss; }

private:
    void render();

    UpdateScheduler& m_scheduler;
    QLabel* m_icon = nullptr;
    ElidedLabel* m_message = nullptr;
    QPushButton* m_changelog = nullptr;
    QPushButton* m_skip = nullptr;
    QToolButton* m_dismiss = nullptr;
};
