// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class PaletteController;
class QLabel;
class QLineEdit;
class PaletteListModel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QHBoxLayout;

// The command palette as drawn: a thin view over its controller. It renders the state,
// forwards keys, clicks and focus, and asks for nothing itself.
class PaletteView : public QWidget {
    Q_OBJECT

public:
    explicit PaletteView(PaletteController& controller, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    PaletteListModel* listModel() const { return m_listModel; }
    QPlainTextEdit* previewBody() const { return m_previewBody; }
    QLabel* previewError() const { return m_previewError; }
    QLabel* sourceStrip() const { return m_source; }
    QLabel* footer() const { return m_footer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderList();
    void renderTrail();
    void renderPreview();

    PaletteController& m_controller;
    QWidget* m_dragBar = nullptr;
    QWidget* m_trail = nullptr;
    QHBoxLayout* m_trailChips = nullptr;
    QLabel* m_trailHint = nullptr;
    QLabel* m_source = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_vimBadge = nullptr;
    QListView* m_list = nullptr;
    PaletteListModel* m_listModel = nullptr;
    QWidget* m_resizeHandle = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_previewTitle = nullptr;
    QLabel* m_previewStatus = nullptr;
    QToolButton* m_chainButton = nullptr;
    QPlainTextEdit* m_previewBody = nullptr;
    QLabel* m_previewError = nullptr;
    QPushButton* m_openSettings = nullptr;
    QLabel* m_footer = nullptr;
    QList<QString> m_listedIds;
    int m_listedPinned = -1;
    double m_dragStartY = 0;
};
