// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/palette_chain_trail.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class StepChipButton;

// The chain trail above the palette's source text, drawn from its PaletteChainTrail: the
// way back to the source, one chip per step in a row that scrolls sideways, and the key
// hints. Taps go to the trail, which jumps the palette's chain.
class ChainTrailView : public QWidget {
    Q_OBJECT

public:
    explicit ChainTrailView(QWidget* parent = nullptr);

    void setTrail(PaletteChainTrail trail);

    QList<StepChipButton*> chips() const { return m_chips; }
    QScrollArea* row() const { return m_scroll; }
    QLabel* hint() const { return m_hint; }
    QToolButton* backButton() const { return m_back; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scrollToEnd();

    std::optional<PaletteChainTrail> m_trail;
    QToolButton* m_back = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_chipRow = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QList<StepChipButton*> m_chips;
    QLabel* m_hint = nullptr;
    QPropertyAnimation m_scrollToEnd;
    bool m_followEnd = false;
};
