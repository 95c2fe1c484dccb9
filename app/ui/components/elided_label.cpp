// SPDX-License-Identifier: MIT
#include "app/ui/components/elided_label.h"

#include "halvark_theme/app_theme.h"
#include "halvark_theme/current_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

// Wraps plain text into a limited number of lines and paints them itself. Painting, the height for
// a width and the shown text all go through cachedLines, which calls linesFor on a miss and keeps
// the result per width. Whatever changes the line breaks, a new text or font, has to empty that
// cache before it asks for a new layout. A tone changes only the colour, so it needs no more than
// a repaint.
ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_maxLines(std::max(1, maxLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedLabel::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Must come before updateGeometry, or the next height query would be answered from the old
    // text's lines.
    forgetLines();
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    // Line feeds in the text end lines, as they do in a plain label. A few lines never
    // need more than the start of a long text (an instruction may hold a whole file).
    const qsizetype cap = qsizetype(m_maxLines) * 400;
    QString flat = m_text.left(cap);
    // Both replacements swap one character for one, so the positions the layout reports still
    // index into flat. QTextLayout breaks at a line separator, not at a plain line feed.
    flat.replace(u'\t', u' ');
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int next = 0;
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString piece = flat.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        lines.append(piece.trimmed());
        next = line.textStart() + line.textLength();
    }
    layout.endLayout();
    QString remaining = flat.mid(next).replace(QChar::LineSeparator, u' ').trimmed();
    // Text beyond the cap was never laid out. The added ellipsis keeps the remainder from being
    // empty, so the cut shows even when the capped part fits.
    if (m_text.size() > cap)
        remaining += u" \u2026"_s;
    if (!remaining.isEmpty() && !lines.isEmpty()) {
        // The rest did not fit: the last line takes it, cut with an ellipsis.
        const QString rest = QString(lines.last() + u' ' + remaining).simplified();
        // With one line allowed, "one\ntwo" gives the line "one" and the rest "two", joined as
        // "one two"; it gets an ellipsis only if that is wider than the label.
        lines.last() = fontMetrics().elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

// The reference points into the hash, so it holds only until the next lookup that inserts or the
// next forgetLines.
const QStringList& ElidedLabel::cachedLines(int width) const
{
    auto found = m_lines.constFind(width);
    if (found != m_lines.cend())
        return *found;
    // Widths tried while dragging a window's edge would pile up otherwise.
    if (m_lines.size() >= 16)
        m_lines.clear();
    return *m_lines.insert(width, linesFor(width));
}

void ElidedLabel::forgetLines()
{
    m_lines.clear();
}

QString ElidedLabel::shownText() const
{
    return cachedLines(width()).join(u'\n');
}

int ElidedLabel::heightForWidth(int width) const
{
    // Empty text or a width of 0 yields no lines but still takes the height of one.
    const int lines = std::max<int>(1, int(cachedLines(width).size()));
    return lines * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    // Only the first paragraph sets the wish for width, up to 480 pixels: one of 700 asks for 480
    // and the height its wrapped lines need there.
    const int width = fontMetrics().horizontalAdvance(m_text.section(u'\n', 0, 0));
    return QSize(std::min(width, 480), heightForWidth(std::min(width, 480)));
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(40, fontMetrics().lineSpacing());
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetLines();
        updateGeometry();
    }
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ColorScheme& scheme = CurrentTheme::get().scheme;
    painter.setPen(m_tone == Tone::error     ? scheme.error
                   : m_tone == Tone::variant ? scheme.onSurfaceVariant
                                             : scheme.onSurface);
    const int spacing = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : cachedLines(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}
