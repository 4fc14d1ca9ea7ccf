/*
 * Draws plain text and single icon-font glyphs, resolving colour tokens at every paint. StyledText
 * splits its text at newlines. Unwrapped, each paragraph is one line elided to the width; wrapped,
 * QTextLayout breaks it at that width. lineCount breaks lines the same way, so heightForWidth
 * matches what paintEvent draws. Every line is lineHeightPx tall, and setters that alter the size
 * go through changed, which also calls updateGeometry.
 */
#include "design/widgets/styled_text.h"

#include "design/tokens/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

StyledText::StyledText(const QString &text, const QFont &font, ColorToken color, QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(std::move(color)) {
    // Unwrapped text is one fixed row per paragraph; setWrap relaxes this.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledText::changed() {
    updateGeometry();
    update();
}

void StyledText::setText(const QString &text) {
    if (text == text_) return;
    text_ = text;
    changed();
}

void StyledText::setColor(ColorToken color) {
    color_ = std::move(color);
    update();
}

void StyledText::setLineHeight(qreal factor) {
    lineHeight_ = factor;
    changed();
}

void StyledText::setLetterSpacing(qreal px) {
    letterSpacing_ = px;
    changed();
}

void StyledText::setWrap(bool wrap) {
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    // A wrapped text grows with its lines; a fixed vertical policy would cap it at one.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    // Lets layouts call heightForWidth to size wrapped text by its width.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    changed();
}

void StyledText::setElide(Qt::TextElideMode mode) {
    elide_ = mode;
    update();
}

void StyledText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont StyledText::effectiveFont() const {
    QFont font = font_;
    // Zero leaves the font's own spacing untouched.
    if (letterSpacing_ != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing_);
    return font;
}

qreal StyledText::lineHeightPx() const {
    const QFont font = effectiveFont();
    // A factor of 1.5 on a 16 px font gives 24 px lines; zero falls back to the font metrics'
    // height.
    if (lineHeight_ > 0) return lineHeight_ * AppFonts::pixelSizeF(font);
    return QFontMetricsF(font).height();
}

namespace {
QTextOption wrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}
}  // namespace

int StyledText::lineCount(qreal width) const {
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    if (!wrap_) return int(paragraphs.size());
    int lines = 0;
    const QFont font = effectiveFont();
    for (const QString &para : paragraphs) {
        QTextLayout layout(para, font);
        layout.setTextOption(wrapOption());
        layout.beginLayout();
        int lineCount = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A layout never gets a width below 1 px, even before the widget has been given one.
            line.setLineWidth(std::max<qreal>(1, width));
            ++lineCount;
        }
        layout.endLayout();
        // An empty paragraph yields no line but still takes one row.
        lines += std::max(1, lineCount);
    }
    return lines;
}

QSize StyledText::sizeHint() const {
    const QFontMetricsF fm(effectiveFont());
    qreal widest = 0;
    for (const QString &para : text_.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(para));
    const int lines = int(text_.split(QLatin1Char('\n')).size());
    // Measured unwrapped: the widest paragraph, and the paragraph count times the line height, so
    // "ab\ncd" at 24 px lines is 48 px high.
    return QSize(int(std::ceil(widest)), int(std::ceil(lines * lineHeightPx())));
}

QSize StyledText::minimumSizeHint() const {
    // Wrapped or elided text may shrink to zero width but keeps one line's height.
    if (wrap_ || elide_ != Qt::ElideNone) return QSize(0, int(std::ceil(lineHeightPx())));
    return sizeHint();
}

int StyledText::heightForWidth(int width) const {
    return int(std::ceil(lineCount(width) * lineHeightPx()));
}

void StyledText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = effectiveFont();
    painter.setFont(font);
    painter.setPen(currentColor());
    const QFontMetricsF fm(font);
    const qreal lh = lineHeightPx();
    // Centres ascent plus descent in the line: a 24 px line with ascent 12 and descent 4 puts the
    // baseline at (24-16)/2+12 = 16.
    const qreal baselineInLine = (lh - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    const qreal width = this->width();

    struct Line {
        QString text;
        qreal width;
    };
    QList<Line> lines;
    for (const QString &para : text_.split(QLatin1Char('\n'))) {
        if (!wrap_) {
            const QString shown = elide_ == Qt::ElideNone ? para : fm.elidedText(para, elide_, width);
            lines.append({shown, fm.horizontalAdvance(shown)});
            continue;
        }
        QTextLayout layout(para, font);
        layout.setTextOption(wrapOption());
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(1, width));
            // Each wrapped line is drawn from its slice of the paragraph, and its natural width is
            // kept for horizontal alignment.
            const QString part = para.mid(line.textStart(), line.textLength());
            lines.append({part, line.naturalTextWidth()});
            any = true;
        }
        layout.endLayout();
        // Keeps an empty paragraph's row, matching lineCount.
        if (!any) lines.append({QString(), 0});
    }

    const qreal total = lines.size() * lh;
    qreal top = 0;
    // The block of lines is placed vertically as a whole, then each line horizontally by its own
    // width.
    if (alignment_ & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (alignment_ & Qt::AlignBottom)
        top = height() - total;
    for (const Line &line : std::as_const(lines)) {
        qreal left = 0;
        if (alignment_ & Qt::AlignHCenter)
            left = (width - line.width) / 2;
        else if (alignment_ & Qt::AlignRight)
            left = width - line.width;
        painter.drawText(QPointF(left, top + baselineInLine), line.text);
        top += lh;
    }
}

IconView::IconView(const QString &glyph, qreal size, ColorToken color, QWidget *parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(std::move(color)) {
    // The widget is fixed at the glyph size rounded up, so 14.5 gives 15 by 15.
    setFixedSize(sizeHint());
}

void IconView::setGlyph(const QString &glyph) {
    glyph_ = glyph;
    update();
}

void IconView::setColor(ColorToken color) {
    color_ = std::move(color);
    update();
}

QSize IconView::sizeHint() const {
    return QSize(int(std::ceil(size_)), int(std::ceil(size_)));
}

void IconView::paintEvent(QPaintEvent *) {
    if (glyph_.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppFonts::icons(size_));
    // Without a token the glyph takes the palette's window text colour.
    painter.setPen(color_ ? color_(this) : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, glyph_);
}
