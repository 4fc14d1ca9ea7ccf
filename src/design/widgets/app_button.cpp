/*
 * Implements the primary button, which paints everything itself instead of using a platform style.
 * refresh() derives the Qt enabled state, the cursor, the glow effect and the spinner animation
 * from isActive() and loading_, and every setter that changes either of those calls it. A click
 * reaches onPressed_ only through the clicked connection. sizeHint and paintEvent measure and
 * place the optional icon glyph and the label the same way, from the font metrics and the
 * brightness-dependent AppButtonStyle. While loading, the spinner replaces the icon and the label.
 */
#include "design/widgets/app_button.h"

#include "design/theme/app_theme.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/focus_ring.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

AppButton::AppButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const AppButtonStyle s = AppButtonStyle::of(Brightness::light);  // the sizes and glows: one for both
    setFont(AppFonts::ui(s.labelSize, s.labelWeight));
    // The glow is installed as the widget's graphics effect. refresh() and changeEvent switch it
    // on and off instead of removing it.
    glow_ = new BoxShadowEffect(this);
    glow_->setShadows(s.glows);
    glow_->setRadius(s.radius);
    setGraphicsEffect(glow_);
    // Loops from 0 to 360 forever (loop count -1) over one turn time. Each value only schedules a
    // repaint, and paintEvent reads currentValue() as the spinner's angle.
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(s.spinner.turnMs);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    FocusRing::install(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A tap only counts on an enabled button.
        if (isActive()) onPressed_();
    });
    // Must come last, since refresh() dereferences glow_ and spin_ and reads onPressed_.
    refresh();
}

// The width in sizeHint depends on the text, so the layout is told to ask again.
void AppButton::setLabel(const QString &label) {
    setText(label);
    updateGeometry();
}

// A new callback can turn an empty onPressed into a non-empty one or back, which changes
// isActive(), so the whole state is recomputed.
void AppButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    refresh();
}

// Does nothing when the state is unchanged, so a repeated call does not touch the animation.
void AppButton::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    refresh();
}

void AppButton::setIconGlyph(const QString &glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

// Qt's enabled flag follows isActive(), so a loading button or one with no callback receives no
// clicks at all. The clicked guard is a second check on top of this.
void AppButton::refresh() {
    setEnabled(isActive());
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    glow_->setEnabled(isActive());
    if (loading_)
        spin_->start();
    else
        spin_->stop();
    update();
}

void AppButton::changeEvent(QEvent *event) {
    // The widget can also be disabled from outside, for example by a disabled parent. The glow
    // then needs both conditions, matching the enabled flag that paintEvent uses.
    if (event->type() == QEvent::EnabledChange) glow_->setEnabled(isActive() && isEnabled());
    QAbstractButton::changeEvent(event);
}

// Built anew on each call from the widget's current brightness, so a theme switch shows at the
// next paint or size query.
AppButtonStyle AppButton::style() const {
    return AppButtonStyle::of(AppTheme::brightnessOf(this));
}

// For example, a label 60.3 px wide with no glyph gives a width of 61 + 2 × paddingH. The height
// is content height plus 2 × paddingV, but never below minHeight.
QSize AppButton::sizeHint() const {
    const AppButtonStyle s = style();
    const QFontMetricsF fm(font());
    qreal contentWidth = fm.horizontalAdvance(text());
    if (!glyph_.isEmpty()) contentWidth += s.iconSize + s.iconGap;
    const qreal contentHeight = std::max<qreal>(fm.height(), s.iconSize);
    return QSize(int(std::ceil(contentWidth)) + 2 * s.paddingH,
                 std::max(s.minHeight, int(std::round(contentHeight)) + 2 * s.paddingV));
}

// Allows the layout to shrink the width down to the padding alone. The height never drops below
// minHeight.
QSize AppButton::minimumSizeHint() const {
    const AppButtonStyle s = style();
    return QSize(2 * s.paddingH, s.minHeight);
}

void AppButton::paintEvent(QPaintEvent *) {
    const AppButtonStyle s = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, s.radius, s.radius);
    const bool enabled = isActive() && isEnabled();
    if (enabled) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, s.gradientStart);
        gradient.setColorAt(1, s.gradientEnd);
        // The gradient runs horizontally, from the left edge (gradientStart) to the right edge
        // (gradientEnd).
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, s.disabledFill);
    }

    // The focus ring is painted before the content, so the spinner or the label lies over it.
    if (FocusRing::shows(this)) FocusRing::paint(painter, box, s.radius, this);
    // A square spinner of side spinner.size is centred on the box. The early return skips the icon
    // and the label.
    if (loading_) {
        const qreal d = s.spinner.size;
        const QRectF spinner(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
        ArcSpinner::paintFrame(painter, spinner, s.spinner, this, spin_->currentValue().toReal());
        return;
    }

    // A disabled label is greyed as well, so the grey button does not read as one that can be pressed.
    const QColor ink = enabled ? s.label : s.disabledLabel;
    const QFontMetricsF fm(font());
    const qreal labelW = fm.horizontalAdvance(text());
    const qreal contentW = labelW + (glyph_.isEmpty() ? 0 : s.iconSize + s.iconGap);
    // Centres the icon and label as one block. For example, a 200 px box with 80 px of content
    // starts drawing at x = 60.
    qreal left = box.center().x() - contentW / 2;
    painter.setPen(ink);
    if (!glyph_.isEmpty()) {
        painter.setFont(AppFonts::icons(s.iconSize));
        painter.drawText(QRectF(left, box.center().y() - s.iconSize / 2, s.iconSize, s.iconSize), Qt::AlignCenter,
                         glyph_);
        // The label starts after the icon and the gap, so the pair stays centred as a whole.
        left += s.iconSize + s.iconGap;
    }
    painter.setFont(font());
    // The rectangle is one pixel wider than the measured advance, which leaves slack for the
    // fractional width.
    painter.drawText(QRectF(left, box.top(), labelW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
