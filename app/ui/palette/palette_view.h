// SPDX-License-Identifier: MIT
#pragma once

#include "app/ui/models/palette_transform_list.h"

#include <QFuture>
#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

class ChainTrailView;
class IconView;
class PaletteArgumentPrompt;
class PaletteController;
class PaletteListModel;
class PaletteSizeGrip;
class PreviewResizeHandle;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Spinner;

// The command palette as drawn: a thin view over its controller. It renders the state
// (the trail and the list from their models), forwards keys, clicks and focus, and asks
// for nothing itself. Only the search field ever takes the focus by a click; the rest of
// the palette leaves it where it is.
class PaletteView : public QWidget {
    Q_OBJECT

public:
    explicit PaletteView(PaletteController& controller, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    PaletteListModel* listModel() const { return m_listModel; }
    QLabel* emptyState() const { return m_empty; }
    ChainTrailView* trail() const { return m_trail; }
    // The source strip's panel and its text.
    QWidget* sourcePanel() const { return m_sourcePanel; }
    // The error's text, and the button that opens the Settings page that mends it.
    QLabel* previewError() const { return m_previewErrorText; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QLabel* sourceStrip() const { return m_source; }
    QWidget* preview() const { return m_preview; }
    QPlainTextEdit* previewBody() const { return m_previewBody; }
    QLabel* footer() const { return m_footer; }
    PaletteSizeGrip* sizeGrip() const { return m_grip; }
    PaletteArgumentPrompt* argumentPrompt() const { return m_prompt; }

    // Asks for the transform's argument in place of the list: the trimmed text, or none when
    // the user went back. Cancelling the future takes the question away.
    QFuture<std::optional<QString>> askArgument(const TransformDefinition& transform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBar();
    QWidget* buildSourceStrip();
    QWidget* buildSearchRow();
    QWidget* buildPreview();

    void render();
    void renderSource();
    void renderList();
    void renderPreview();
    void scrollToSelected(const PaletteTransformList& list, bool animate);
    void onScreenStarted();
    void closePrompt();

    PaletteController& m_controller;
    QWidget* m_dragBar = nullptr;
    ChainTrailView* m_trail = nullptr;
    QWidget* m_sourcePanel = nullptr;
    IconView* m_sourceIcon = nullptr;
    QLabel* m_source = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_vimBadge = nullptr;
    QListView* m_list = nullptr;
    PaletteListModel* m_listModel = nullptr;
    QLabel* m_empty = nullptr;
    PreviewResizeHandle* m_resizeHandle = nullptr;
    QWidget* m_preview = nullptr;
    QWidget* m_previewHeader = nullptr;
    QWidget* m_yolo = nullptr;
    Spinner* m_spinner = nullptr;
    QToolButton* m_chainButton = nullptr;
    QLabel* m_generating = nullptr;
    QPlainTextEdit* m_previewBody = nullptr;
    QWidget* m_previewError = nullptr;
    QLabel* m_previewErrorText = nullptr;
    QPushButton* m_openSettings = nullptr;
    QLabel* m_footer = nullptr;
    PaletteSizeGrip* m_grip = nullptr;
    QWidget* m_body = nullptr;
    PaletteArgumentPrompt* m_prompt = nullptr;
    std::optional<PaletteTransformList> m_shownList;
    QList<QString> m_listedIds;
    // What the preview body holds, kept beside it so streaming compares without reading it.
    QString m_previewShown;
    QPropertyAnimation m_listScroll;
    // A fresh screen not painted yet (traced once for scripts that time the hotkey).
    bool m_paintPending = false;
};
