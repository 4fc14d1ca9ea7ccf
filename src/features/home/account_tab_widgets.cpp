/*
 * Custom-painted parts of the account tab: the theme switch, the header background with its wave,
 * the letter avatar, the loading spinner, the shortcut tiles, the menu rows and the divider. Sizes
 * are read once from the light palette styles, while each paint reads the style for the widget's
 * current brightness, so colours follow the theme without rebuilding anything. The switch, tiles
 * and rows are QAbstractButtons without focus, so only a pointer clicks them. The header's
 * gradient ends where its card begins, and the wave below it is filled in the page background
 * colour.
 */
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
    // Traced in r: from bottom-left up to mid-height, two quadratic curves bulge towards the top
    // in the left half and towards the bottom in the right, ending at mid-height on the right
    // before closing along the bottom; for r = (0, 0, 100, 20) the curves meet at (50, 10) with
    // control points (25, 0) and (75, 20).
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
    // The click flips the mode from the notifier's current state rather than a stored flag, so a
    // mode set elsewhere is taken into account; the changed connection repaints the pill.
    connect(this, &QAbstractButton::clicked, this, [this] { ThemeModeNotifier::instance().setDark(!darkIsCurrent()); });
    connect(&ThemeModeNotifier::instance(), &ThemeModeNotifier::changed, this, [this] { update(); });
}

bool ThemeSwitchPill::darkIsCurrent() const {
    return ThemeModeNotifier::instance().state() == ThemeMode::dark;
}

QSize ThemeSwitchPill::sizeHint() const {
    const auto style = ShellPalette::ThemeSwitchStyle::of(Brightness::light);  // the sizes: one for both
    return {style.width, style.height};
}

void ThemeSwitchPill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the antialiased edge on pixel centres.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto style = ShellPalette::ThemeSwitchStyle::of(AppTheme::brightnessOf(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.track);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal inset = style.knobInset;
    // The space inside the inset is split into two equal halves; e.g. a 101 px wide pill gives a
    // 100 px track, and inset 2 gives halves of 48 starting at x 2.5 and 50.5.
    const qreal half = (track.width() - 2 * inset) / 2;
    const bool darkOn = darkIsCurrent();
    const QRectF lightSeg(track.left() + inset, track.top() + inset, half, track.height() - 2 * inset);
    const QRectF darkSeg(lightSeg.right(), lightSeg.top(), half, lightSeg.height());
    // The knob covers the current mode's half and is drawn over a shadow copy shifted 1 px down.
    const QRectF raised = darkOn ? darkSeg : lightSeg;
    painter.setBrush(style.knobShadow);
    painter.drawRoundedRect(raised.translated(0, 1), raised.height() / 2, raised.height() / 2);
    painter.setBrush(style.knob);
    painter.drawRoundedRect(raised, raised.height() / 2, raised.height() / 2);
    painter.setFont(AppFonts::ui(style.fontSize, style.fontWeight));
    // The label on the knob uses selectedText, the other one text.
    painter.setPen(darkOn ? style.text : style.selectedText);
    painter.drawText(lightSeg, Qt::AlignCenter, QStringLiteral("浅色"));
    painter.setPen(darkOn ? style.selectedText : style.text);
    painter.drawText(darkSeg, Qt::AlignCenter, QStringLiteral("深色"));
}

// ---- AccountHeaderSection ----

void AccountHeaderSection::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto style = ShellPalette::AccountHeaderStyle::of(AppTheme::brightnessOf(this));
    // Without a card the gradient fills the whole height; with one it ends at the card's top plus
    // style.overlap, and the wave occupies the last waveHeight pixels above that end.
    const int bottom = card ? card->geometry().top() + style.overlap : height();
    QLinearGradient gradient(0, 0, width(), bottom);
    gradient.setColorAt(0, style.gradientStart);
    gradient.setColorAt(1, style.gradientEnd);
    painter.fillRect(QRect(0, 0, width(), bottom), gradient);
    painter.fillPath(wavePath(QRectF(0, bottom - style.waveHeight, width(), style.waveHeight)),
                     ScaffoldFrame::backgroundTop(accountTabPageDark(this)));
}

// ---- AccountAvatar ----

AccountAvatar::AccountAvatar(QWidget *parent) : QWidget(parent) {
    const int side = ShellPalette::AccountAvatarStyle::of(Brightness::light).size;  // the sizes: one for both
    setFixedSize(side, side);
}

void AccountAvatar::setLetter(const QString &letter) {
    letter_ = letter;
    update();
}

void AccountAvatar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto style = ShellPalette::AccountAvatarStyle::of(AppTheme::brightnessOf(this));
    // The ring's pen is centred on the outline, so the ellipse is inset by half the ring width to
    // keep the whole ring inside the widget.
    const qreal half = style.ringWidth / 2;
    painter.setPen(QPen(style.ring, style.ringWidth));
    painter.setBrush(style.fill);
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
    painter.setPen(style.letter);
    painter.setFont(AppFonts::ui(style.letterSize, style.letterWeight));
    painter.drawText(rect(), Qt::AlignCenter, letter_);
}

// ---- AccountSpinner ----

AccountSpinner::AccountSpinner(QWidget *parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    const int side = ShellPalette::AccountSpinnerStyle::of(Brightness::light).size;  // the sizes: one for both
    setFixedSize(side, side);
    // One turn from 0 to 360 every 900 ms, repeated without end (a loop count of -1), with a
    // repaint on each value.
    anim_->setStartValue(0.0);
    anim_->setEndValue(360.0);
    anim_->setDuration(900);
    anim_->setLoopCount(-1);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// The animation runs only while the spinner is shown, so hiding the loading row also stops it.
void AccountSpinner::showEvent(QShowEvent *) {
    anim_->start();
}

void AccountSpinner::hideEvent(QHideEvent *) {
    anim_->stop();
}

void AccountSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto style = ShellPalette::AccountSpinnerStyle::of(AppTheme::brightnessOf(this));
    const qreal inset = style.inset;
    painter.setPen(QPen(style.arc, style.stroke, Qt::SolidLine, Qt::RoundCap));
    // QPainter arcs take sixteenths of a degree with positive angles counter-clockwise, so the
    // negated value turns the arc clockwise; value 90 starts it at -1440.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(-anim_->currentValue().toDouble() * 16),
                    int(style.span * 16));
}

// ---- AccountShortcutTile ----

AccountShortcutTile::AccountShortcutTile(const QString &glyph, const QString &label,
                                         ShellPalette::ShortcutTileStyle style, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), style_(style) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(style_.height);
}

void AccountShortcutTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal size = style_.tileSize;
    // The square is centred horizontally at a fixed top; e.g. width 80 and tileSize 44 put it at x
    // 18.
    const QRectF tile((width() - size) / 2.0, style_.tileTop, size, size);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, style_.from);
    gradient.setColorAt(1, style_.to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, style_.radius, style_.radius);
    painter.setPen(style_.glyph);
    painter.setFont(AppFonts::icons(style_.iconSize));
    painter.drawText(tile, Qt::AlignCenter, glyph_);
    // The label takes the theme's secondary text colour rather than a colour from the tile style,
    // so it follows the theme.
    painter.setPen(AppColors::textSecondary(this));
    painter.setFont(AppFonts::ui(style_.labelSize, style_.labelWeight));
    painter.drawText(QRect(0, style_.labelTop, width(), style_.labelHeight), Qt::AlignCenter, text());
}

// ---- AccountMenuRow ----

AccountMenuRow::AccountMenuRow(const QString &glyph, const QString &label, QColor colour, QWidget *trailing,
                               QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), colour_(colour) {
    const auto style = ShellPalette::AccountMenuRowStyle::of(Brightness::light);  // the sizes: one for both
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(style.height);
    auto *row = new QHBoxLayout(this);
    // The left margin skips the painted icon tile and its gap; the label is painted, so the layout
    // only has to place the trailing widget at the right end.
    row->setContentsMargins(style.tileLeft + style.tileSize + style.tileGap, 0, style.paddingRight, 0);
    row->addStretch(1);
    // Without a trailing widget the row gets a chevron whose colour is looked up from the row's
    // brightness.
    if (!trailing)
        trailing = new IconView(
            AppIcons::named(0xe5cc), style.chevronSize,
            [](const QWidget *w) { return ShellPalette::AccountMenuRowStyle::of(AppTheme::brightnessOf(w)).chevron; },
            this);
    // Reparenting makes the row own the trailing widget, including one passed in without a parent,
    // such as theme_.
    trailing->setParent(this);
    row->addWidget(trailing);
}

void AccountMenuRow::paintEvent(QPaintEvent *) {
    const auto style = ShellPalette::AccountMenuRowStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pressed fill shows only while the button is held down.
    if (isDown()) painter.fillRect(rect(), style.pressedFill);
    const QRectF tile(style.tileLeft, (height() - style.tileSize) / 2.0, style.tileSize, style.tileSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(tile, style.tileRadius, style.tileRadius);
    painter.setPen(style.glyph);
    painter.setFont(AppFonts::icons(style.iconSize));
    painter.drawText(tile, Qt::AlignCenter, glyph_);
    painter.setPen(style.label);
    painter.setFont(AppFonts::ui(style.labelSize, style.labelWeight));
    const int labelLeft = style.tileLeft + style.tileSize + style.tileGap;
    // The label box starts after the tile and gap and is the row width minus labelRoom wide.
    painter.drawText(QRect(labelLeft, 0, width() - style.labelRoom, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

QWidget *accountMenuDivider(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // The line gets the separator colour as its background and starts 60 px from the left.
    line->setStyleSheet(QStringLiteral("background: %1; margin-left: 60px;")
                            .arg(WidgetPalette::styleSheetColor(ShellPalette::menuSeparator())));
    return line;
}
