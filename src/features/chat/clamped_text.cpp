/*
 * Paints plain text wrapped to at most maxLines_ lines, with the last shown line cut by an
 * ellipsis, and reports a height that matches what it paints. linesFor is the single source of the
 * wrapped lines: heightForWidth counts them, and paintEvent draws them at the same width, so the
 * measured height and the painted text agree. Each line takes one lineStep, the font's pixel size
 * times the line-height factor, rounded up. Both setters update the geometry and then repaint, so
 * enclosing layouts ask for the height again.
 */
#include "features/chat/clamped_text.h"

#include "design/tokens/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

ClampedText::ClampedText(const QString &text, const QFont &font, ColorFor color, int maxLines, QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(std::move(color)), maxLines_(maxLines) {
    // Height-for-width makes layouts ask heightForWidth instead of keeping one fixed height;
    // Minimum lets the widget grow past its hint but not shrink below it.
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Minimum);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

void ClampedText::setText(const QString &text) {
    // Equal text returns early and skips a relayout.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ClampedText::setLineHeight(qreal factor) {
    lineHeight_ = factor;
    updateGeometry();
    update();
}

// Example: a 14 px font at the default factor 1.4 gives 19.6, rounded up to 20 px per line.
qreal ClampedText::lineStep() const {
    // As the designs measure it: a multiple of the font size.
    return std::ceil(AppFonts::pixelSizeF(font_) * lineHeight_);
}

QStringList ClampedText::linesFor(qreal width) const {
    QStringList out;
    // No text or no width yields no lines; heightForWidth still reserves one line for that case.
    if (text_.isEmpty() || width <= 0) return out;
    const QFontMetricsF fm(font_);
    // Line breaks of the text count; each paragraph wraps.
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size() && out.size() < maxLines_; ++pi) {
        const QString &para = paragraphs[pi];
        QTextLayout layout(para, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // Once maxLines_ - 1 lines are taken, this line is the last one shown: the whole rest
            // of the paragraph is elided into it, and the outer loop stops because out is full.
            if (out.size() == maxLines_ - 1) {
                // The last line shown holds the rest, cut.
                const QString rest = para.mid(line.textStart());
                const bool more = pi < paragraphs.size() - 1;
                QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                // If the rest fits but later paragraphs are hidden, an ellipsis is appended before
                // eliding. Example: maxLines_ 2 and text "a\nb\nc" give "a" and then "b…".
                if (more && shown == rest) shown = fm.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
                out.append(shown);
                break;
            }
            out.append(para.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return out;
}

int ClampedText::heightForWidth(int width) const {
    // Never less than one line. Example: three lines at a 20 px step give 60.
    const qsizetype n = std::max<qsizetype>(1, linesFor(width).size());
    return int(n * lineStep());
}

QSize ClampedText::sizeHint() const {
    const QFontMetricsF fm(font_);
    // The preferred width is the first paragraph laid out on one line, plus one pixel.
    const int w = int(std::ceil(fm.horizontalAdvance(text_.section(QLatin1Char('\n'), 0, 0)))) + 1;
    return QSize(w, heightForWidth(w));
}

QSize ClampedText::minimumSizeHint() const {
    return QSize(0, int(lineStep()));
}

void ClampedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font_);
    // The colour is asked for at paint time, so a theme switch takes effect on the next repaint.
    p.setPen(color_(AppTheme::brightnessOf(this)));
    const qreal step = lineStep();
    qreal y = 0;
    for (const QString &line : linesFor(width())) {
        p.drawText(QRectF(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}
