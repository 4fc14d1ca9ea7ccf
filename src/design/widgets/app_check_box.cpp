/*
 * Implements the custom-painted check box. Its sizes come from the light CheckBoxStyle, read once
 * and cached. Its colours come from the style of the current brightness on each paint. ringRoom()
 * reserves space around the box for the focus ring, and sizeHint and paintEvent share that offset
 * so the box and the text land where they were measured.
 */
#include "design/widgets/app_check_box.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/control_palette.h"
#include "design/widgets/focus_ring.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The sizes are one for both themes.
const ControlPalette::CheckBoxStyle &checkBoxSizes() {
    // Initialised once, on the first call, and then reused by the constructor and by sizeHint.
    // Theme switches therefore never change the measured size.
    static const ControlPalette::CheckBoxStyle sizes = ControlPalette::CheckBoxStyle::of(Brightness::light);
    return sizes;
}
}  // namespace

AppCheckBox::AppCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(AppFonts::ui(checkBoxSizes().textSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::install(this);
}

// Rounds the ring's outset up to whole pixels, so an outset of 2.5 gives 3. It is zero when the
// focus policy lacks the Tab bit, as with NoFocus or ClickFocus.
int AppCheckBox::ringRoom() const {
    return focusPolicy() & Qt::TabFocus ? int(std::ceil(FocusRing::outset())) : 0;
}

// Without text, the ring room surrounds the box on all four sides, so a box of 18 with room 3
// gives 24 × 24. With text, the room is added only at the left, before the box.
QSize AppCheckBox::sizeHint() const {
    const auto &style = checkBoxSizes();
    const int room = ringRoom();
    if (text().isEmpty()) return {style.box + 2 * room, style.box + 2 * room};
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {room + style.box + style.textGap + int(std::ceil(textWidth)), style.box + 2 * room};
}

void AppCheckBox::paintEvent(QPaintEvent *) {
    const auto style = ControlPalette::CheckBoxStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangle is inset by half the border width so the stroke stays inside a side × side
    // square. For example, side 18 and border 1.5 give a 16.5 px rect starting 0.75 px in. The box
    // is centred vertically.
    const qreal side = style.box, half = style.borderWidth / 2, left = ringRoom();
    const QRectF box(left + half, (height() - side) / 2.0 + half, side - style.borderWidth, side - style.borderWidth);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(style.checkedFill);
        // The checked fill has no pen and is widened back to the full square, so it covers the
        // area the outline would take.
        p.drawRoundedRect(box.adjusted(-half, -half, half, half), style.radius, style.radius);
        QPainterPath tick;
        // The tick's start and knee are offsets from the box's left edge and vertical centre. Its
        // end is an offset from the right edge and the top.
        tick.moveTo(box.left() + style.tickStart.x(), box.center().y() + style.tickStart.y());
        tick.lineTo(box.left() + style.tickKnee.x(), box.center().y() + style.tickKnee.y());
        tick.lineTo(box.right() + style.tickEnd.x(), box.top() + style.tickEnd.y());
        p.setPen(QPen(style.tick, style.tickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        // Only an empty box changes its outline colour with the focus.
        p.setPen(QPen(hasFocus() ? style.focusBorder : style.border, style.borderWidth));
        p.setBrush(style.fill);
        p.drawRoundedRect(box, style.radius, style.radius);
    }
    // The same ring round an empty and a ticked box.
    if (FocusRing::shows(this)) FocusRing::paintAround(p, box.adjusted(-half, -half, half, half), style.radius, this);
    if (text().isEmpty()) return;
    p.setFont(font());
    p.setPen(style.text);
    // Uses the same left offset (room, box, gap) as sizeHint, so the text fits the width that was
    // measured for it.
    const qreal textLeft = left + style.box + style.textGap;
    p.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
