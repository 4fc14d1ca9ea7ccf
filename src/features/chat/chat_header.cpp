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
    if (codePoint == codePoint_ && label == label_ && iconColor == iconColor_) return;
    codePoint_ = codePoint;
    label_ = label;
    iconColor_ = iconColor;
    updateGeometry();
    update();
}

QSize HeaderChip::sizeHint() const {
    const QFontMetricsF fm(AppFonts::ui(kLabelSize, AppFonts::kMedium));
    const int width = int(std::ceil(kPadH + kIconSize + kGap + fm.horizontalAdvance(label_) + kPadH));
    return {width, int(std::ceil(qMax<qreal>(kIconSize, fm.height()))) + 2 * kPadV};
}

void HeaderChip::paintEvent(QPaintEvent *) {
    const pal::HeaderStyle s = pal::header(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(s.chipBorder, 0.5));
    p.setBrush(s.chipFill);
    const qreal radius = qMin<qreal>(kRadius, box.height() / 2);
    p.drawRoundedRect(box, radius, radius);
    p.setFont(AppFonts::icons(kIconSize));
    p.setPen(iconColor_.value_or(s.chipIcon));
    const QRectF icon(kPadH, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    p.drawText(icon, Qt::AlignCenter, AppIcons::glyph(codePoint_));
    p.setFont(AppFonts::ui(kLabelSize, AppFonts::kMedium));
    p.setPen(s.chipText);
    p.drawText(QRectF(icon.right() + kGap, 0, width() - icon.right() - kGap - kPadH + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- ChatHeader ----

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatHeader"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetH, kInsetV, kInsetH, kInsetV + kShadow);
    row->setSpacing(0);
    counts_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::caption),
        [](const QWidget *w) { return pal::header(AppTheme::brightnessOf(w)).counts; }, this);
    countsGap_ = new QWidget(this);
    countsGap_->setFixedWidth(8);
    chip_ = new HeaderChip(this);
    row->addWidget(counts_);
    row->addWidget(countsGap_);
    row->addWidget(chip_);
    row->addStretch(1);
    setCounts(QString());
}

void ChatHeader::setCounts(const QString &text) {
    counts_->setText(text);
    counts_->setVisible(!text.isEmpty());
    countsGap_->setVisible(!text.isEmpty());
}

void ChatHeader::setChip(const chat_page_rules::HeaderChip &chip) {
    if (chip == shown_ && chip_->codePoint() != 0) return;
    shown_ = chip;
    chip_->setContent(chip.codePoint, chip.label,
                      chip.gold ? std::optional<QColor>(ChatPalette::modeGold()) : std::nullopt);
}

QString ChatHeader::countsText() const {
    return counts_->text();
}

void ChatHeader::paintEvent(QPaintEvent *) {
    const pal::HeaderStyle s = pal::header(AppTheme::brightnessOf(this));
    QPainter p(this);
    const QRect body(0, 0, width(), height() - kShadow);
    p.fillRect(body, s.fill);
    QLinearGradient shade(0, body.bottom() + 1, 0, height());
    shade.setColorAt(0, s.shadow);
    QColor clear = s.shadow;
    clear.setAlpha(0);
    shade.setColorAt(1, clear);
    p.fillRect(QRect(0, body.bottom() + 1, width(), kShadow), shade);
}
