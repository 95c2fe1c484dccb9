// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

// Text that wraps onto at most `maxLines` lines, the last one cut with an ellipsis when the
// text does not fit. Plain text only.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    // The colour, a role of the current theme read when painting.
    enum class Tone { normal, variant, error };

    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The text as drawn at the current width (for tests and tooltips).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines at that width, the last one elided when needed.
    QStringList linesFor(int width) const;
    // linesFor, kept per width until the text, font or style changes: a layout asks each
    // label for its height at several widths on every pass, and a page holds hundreds.
    const QStringList& cachedLines(int width) const;
    void forgetLines();

    int m_maxLines;
    QString m_text;
    Tone m_tone = Tone::normal;
    mutable QHash<int, QStringList> m_lines;
};
