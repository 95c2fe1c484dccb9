// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;

// A chord drawn as key caps, one per modifier and one for the key.
class KeyCapsView : public QWidget {
    Q_OBJECT

public:
    explicit KeyCapsView(QWidget* parent = nullptr);

    // `pendingLast`: the last cap is the dimmed "…" of a chord still being held.
    void setCaps(const QStringList& caps, bool pendingLast = false);
    const QStringList& caps() const { return m_caps; }

private:
    QHBoxLayout* m_layout = nullptr;
    QStringList m_caps;
};
