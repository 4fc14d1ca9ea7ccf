/*
 * Paints the row above the transcript: a filled band with a shadow strip fading out along its
 * bottom. The counts text and a rounded chip with an icon glyph and a label sit on it. ChatHeader
 * lays these out left to right with a stretch after the chip. It hides the counts and their gap
 * while the text is empty. It passes a chip on to HeaderChip only when it differs from the one
 * shown. Every size hint and paint reads its sizes and colours afresh from the palette for the
 * widget's brightness.
 */
#include "features/chat/chat_header.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace pal = ChatPagePalette;

// ---- HeaderChip ----

HeaderChip::HeaderChip(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HeaderChip::setContent(int codePoint, const QString &label, std::optional<QColor> iconColor) {
    // Unchanged content returns before any relayout or repaint.
    if (codePoint == codePoint_ && label == label_ && iconColor == iconColor_) return;
    codePoint_ = codePoint;
    label_ = label;
    iconColor_ = iconColor;
    // The label's width feeds the size hint, so the layout is told as well as the repaint asked
    // for.
    updateGeometry();
    update();
}

QSize HeaderChip::sizeHint() const {
    const pal::HeaderChipStyle s = pal::headerChip(AppTheme::brightnessOf(this));
    const QFontMetricsF fm(AppFonts::ui(s.labelSize, s.labelWeight));
    // Left padding, icon, gap, label advance and right padding, rounded up so the label is never
    // cut by rounding down: with padding 10, icon 14, gap 6 and a label of 43.2 px this gives
    // 83.2, so 84.
    const int width = int(std::ceil(s.padH + s.iconSize + s.gap + fm.horizontalAdvance(label_) + s.padH));
    // The taller of the icon and the text line, plus the vertical padding on both sides.
    return {width, int(std::ceil(qMax<qreal>(s.iconSize, fm.height()))) + 2 * s.padV};
}

void HeaderChip::paintEvent(QPaintEvent *) {
    const pal::HeaderChipStyle s = pal::headerChip(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal half = s.borderWidth / 2;
    // Inset by half the pen width so the whole stroked border stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    p.setPen(QPen(s.border, s.borderWidth));
    p.setBrush(s.fill);
    // Capped at half the height so a short chip keeps fully round ends.
    const qreal radius = qMin<qreal>(s.radius, box.height() / 2);
    p.drawRoundedRect(box, radius, radius);
    p.setFont(AppFonts::icons(s.iconSize));
    p.setPen(iconColor_.value_or(s.icon));
    // The icon square is centred on the widget's full height, at the left padding.
    const QRectF icon(s.padH, (height() - s.iconSize) / 2.0, s.iconSize, s.iconSize);
    p.drawText(icon, Qt::AlignCenter, AppIcons::glyph(codePoint_));
    p.setFont(AppFonts::ui(s.labelSize, s.labelWeight));
    p.setPen(s.text);
    p.drawText(QRectF(icon.right() + s.gap, 0, width() - icon.right() - s.gap - s.padH + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- ChatHeader ----

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const pal::HeaderStyle s = pal::header(AppTheme::brightnessOf(this));
    auto *row = new QHBoxLayout(this);
    // The bottom margin also leaves the shadow strip's height, so the children sit only on the
    // filled band.
    row->setContentsMargins(s.insetH, s.insetV, s.insetH, s.insetV + s.shadowHeight);
    row->setSpacing(0);
    counts_ = new StyledText(
        QString(), AppFonts::ui(s.countsSize),
        [](const QWidget *w) { return pal::header(AppTheme::brightnessOf(w)).counts; }, this);
    countsGap_ = new QWidget(this);
    // A fixed-width spacer widget rather than layout spacing, so it can be hidden together with
    // the counts.
    countsGap_->setFixedWidth(s.countsGap);
    chip_ = new HeaderChip(this);
    row->addWidget(counts_);
    row->addWidget(countsGap_);
    row->addWidget(chip_);
    row->addStretch(1);
    // Starts with the counts and their gap hidden.
    setCounts(QString());
}

void ChatHeader::setCounts(const QString &text) {
    counts_->setText(text);
    counts_->setVisible(!text.isEmpty());
    countsGap_->setVisible(!text.isEmpty());
}

void ChatHeader::setChip(const chat_page_rules::HeaderChip &chip) {
    // A code point of 0 means the chip has shown nothing yet, so a first chip equal to the
    // default-constructed `shown_` still reaches the widget.
    if (chip == shown_ && chip_->codePoint() != 0) return;
    shown_ = chip;
    // Gold chips take the mode gold; the others pass nullopt and keep the palette's icon colour.
    chip_->setContent(chip.codePoint, chip.label,
                      chip.gold ? std::optional<QColor>(ChatPalette::modeGold()) : std::nullopt);
}

QString ChatHeader::countsText() const {
    return counts_->text();
}

void ChatHeader::paintEvent(QPaintEvent *) {
    const pal::HeaderStyle s = pal::header(AppTheme::brightnessOf(this));
    QPainter p(this);
    // The band is everything above the shadow strip.
    const QRect body(0, 0, width(), height() - s.shadowHeight);
    p.fillRect(body, s.fill);
    // From just under the band to the bottom edge: the shadow colour fading to the same colour at
    // alpha 0.
    QLinearGradient shade(0, body.bottom() + 1, 0, height());
    shade.setColorAt(0, s.shadow);
    QColor clear = s.shadow;
    clear.setAlpha(0);
    shade.setColorAt(1, clear);
    p.fillRect(QRect(0, body.bottom() + 1, width(), s.shadowHeight), shade);
}
