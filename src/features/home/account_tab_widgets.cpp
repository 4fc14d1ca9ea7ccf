#include "features/home/account_tab_widgets.h"

#include "design/theme/app_theme.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_text.h"
#include "layout/scaffolds.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

bool accountTabPageDark(const QWidget *w) {
    return AppTheme::brightnessOf(w) == Brightness::dark;
}

// The header's wave, in the page background colour.
QPainterPath wavePath(const QRectF &r) {
    const qreal waveWidth = r.width(), waveHeight = r.height();
    QPainterPath path;
    path.moveTo(r.left(), r.top() + waveHeight);
    path.lineTo(r.left(), r.top() + waveHeight / 2);
    path.quadTo(r.left() + waveWidth / 4, r.top(), r.left() + waveWidth / 2, r.top() + waveHeight / 2);
    path.quadTo(r.left() + 3 * waveWidth / 4, r.top() + waveHeight, r.left() + waveWidth, r.top() + waveHeight / 2);
    path.lineTo(r.left() + waveWidth, r.top() + waveHeight);
    path.closeSubpath();
    return path;
}

}  // namespace

// ---- ThemeSwitchPill ----

ThemeSwitchPill::ThemeSwitchPill(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("ThemeSwitchPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { ThemeModeNotifier::instance().setDark(!darkIsCurrent()); });
    connect(&ThemeModeNotifier::instance(), &ThemeModeNotifier::changed, this, [this] { update(); });
}

bool ThemeSwitchPill::darkIsCurrent() const {
    return ThemeModeNotifier::instance().state() == ThemeMode::dark;
}

void ThemeSwitchPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto style = ShellPalette::ThemeSwitchStyle::of(AppTheme::brightnessOf(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.track);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal half = (track.width() - 4) / 2;
    const bool darkOn = darkIsCurrent();
    const QRectF lightSeg(track.left() + 2, track.top() + 2, half, track.height() - 4);
    const QRectF darkSeg(lightSeg.right(), lightSeg.top(), half, lightSeg.height());
    const QRectF raised = darkOn ? darkSeg : lightSeg;
    painter.setBrush(style.knobShadow);
    painter.drawRoundedRect(raised.translated(0, 1), raised.height() / 2, raised.height() / 2);
    painter.setBrush(style.knob);
    painter.drawRoundedRect(raised, raised.height() / 2, raised.height() / 2);
    painter.setFont(AppFonts::ui(12, AppFonts::kSemiBold));
    painter.setPen(darkOn ? AppColors::textTertiary(this) : style.selectedText);
    painter.drawText(lightSeg, Qt::AlignCenter, QStringLiteral("浅色"));
    painter.setPen(darkOn ? style.selectedText : AppColors::textTertiary(this));
    painter.drawText(darkSeg, Qt::AlignCenter, QStringLiteral("深色"));
}

// ---- AccountHeaderSection ----

void AccountHeaderSection::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int bottom = card ? card->geometry().top() + kOverlap : height();
    const auto style = ShellPalette::AccountHeaderStyle::of(AppTheme::brightnessOf(this));
    QLinearGradient gradient(0, 0, width(), bottom);
    gradient.setColorAt(0, style.gradientStart);
    gradient.setColorAt(1, style.gradientEnd);
    painter.fillRect(QRect(0, 0, width(), bottom), gradient);
    painter.fillPath(wavePath(QRectF(0, bottom - kWave, width(), kWave)),
                     ScaffoldFrame::backgroundTop(accountTabPageDark(this)));
}

// ---- AccountAvatar ----

AccountAvatar::AccountAvatar(QWidget *parent) : QWidget(parent) {
    setFixedSize(56, 56);
}

void AccountAvatar::setLetter(const QString &letter) {
    letter_ = letter;
    update();
}

void AccountAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto style = ShellPalette::AccountHeaderStyle::of(AppTheme::brightnessOf(this));
    painter.setPen(QPen(style.avatarRing, 2));
    painter.setBrush(style.avatarFill);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setPen(style.content);
    painter.setFont(AppFonts::ui(22, AppFonts::kBold));
    painter.drawText(rect(), Qt::AlignCenter, letter_);
}

// ---- AccountPill ----

AccountPill::AccountPill(const QString &glyph, const QString &text, QColor fill, QColor ink, QWidget *parent,
                         qreal textSize)
    : QAbstractButton(parent), glyph_(glyph), fill_(fill), ink_(ink), size_(textSize) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AccountPill::setLabel(const QString &text) {
    setText(text);
    updateGeometry();
    update();
}

QSize AccountPill::sizeHint() const {
    const QFontMetrics fm(AppFonts::ui(size_, AppFonts::kMedium));
    return {fm.horizontalAdvance(text()) + (glyph_.isEmpty() ? 0 : int(size_) + 4) + 24, int(size_) + 16};
}

void AccountPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    int left = 12;
    painter.setPen(ink_);
    if (!glyph_.isEmpty()) {
        painter.setFont(AppFonts::icons(size_));
        painter.drawText(QRect(left, 0, int(size_) + 2, height()), Qt::AlignCenter, glyph_);
        left += int(size_) + 4;
    }
    painter.setFont(AppFonts::ui(size_, AppFonts::kMedium));
    painter.drawText(QRect(left, 0, width() - left - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- AccountSpinner ----

AccountSpinner::AccountSpinner(QWidget *parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    setFixedSize(16, 16);
    anim_->setStartValue(0.0);
    anim_->setEndValue(360.0);
    anim_->setDuration(900);
    anim_->setLoopCount(-1);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void AccountSpinner::showEvent(QShowEvent *) {
    anim_->start();
}

void AccountSpinner::hideEvent(QHideEvent *) {
    anim_->stop();
}

void AccountSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(ShellPalette::AccountCardStyle::of(AppTheme::brightnessOf(this)).accent, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(-anim_->currentValue().toDouble() * 16), 270 * 16);
}

// ---- AccountShortcutTile ----

AccountShortcutTile::AccountShortcutTile(const QString &glyph, const QString &label,
                                         ShellPalette::ShortcutTileStyle style, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), style_(style) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(80);
}

void AccountShortcutTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile((width() - 48) / 2.0, 2, 48, 48);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, style_.from);
    gradient.setColorAt(1, style_.to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, 14, 14);
    painter.setPen(style_.glyph);
    painter.setFont(AppFonts::icons(24));
    painter.drawText(tile, Qt::AlignCenter, glyph_);
    painter.setPen(AppColors::textSecondary(this));
    painter.setFont(AppFonts::ui(12, AppFonts::kMedium));
    painter.drawText(QRect(0, 56, width(), 20), Qt::AlignCenter, text());
}

// ---- AccountMenuRow ----

AccountMenuRow::AccountMenuRow(const QString &glyph, const QString &label, QColor colour, QWidget *trailing,
                               QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), colour_(colour) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16 + 32 + 12, 0, 12, 0);
    row->addStretch(1);
    if (!trailing) trailing = new IconView(AppIcons::named(0xe5cc), 20, tokenOf(AppColors::textTertiary), this);
    trailing->setParent(this);
    row->addWidget(trailing);
}

void AccountMenuRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.fillRect(rect(), AppColors::surfaceHover(this));
    const QRectF tile(16, (height() - 32) / 2.0, 32, 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(tile, 9, 9);
    painter.setPen(ShellPalette::MenuIconStyle::of(AppTheme::brightnessOf(this)).glyph);
    painter.setFont(AppFonts::icons(18));
    painter.drawText(tile, Qt::AlignCenter, glyph_);
    painter.setPen(AppColors::textPrimary(this));
    painter.setFont(AppFonts::ui(14, AppFonts::kMedium));
    painter.drawText(QRect(16 + 32 + 12, 0, width() - 120, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

QWidget *accountMenuDivider(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; margin-left: 60px;")
                            .arg(WidgetPalette::styleSheetColor(ShellPalette::menuSeparator())));
    return line;
}
