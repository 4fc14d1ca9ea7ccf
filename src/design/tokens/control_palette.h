#pragma once

// Sizes and colours of the shared design controls that paint themselves (the check box, the
// segmented switch, the time picker's chevrons), one small style per control, built for a
// brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"

#include <QColor>
#include <QList>
#include <QPointF>

namespace ControlPalette {

// The check box: a rounded square outlined in `border` (`focusBorder` with the focus), filled
// and ticked when checked; the text, if any, textGap to its right. The tick runs from `tickStart`
// and `tickKnee` (from the box's left edge and vertical centre) to `tickEnd` (from its right edge
// and top).
struct CheckBoxStyle {
    QColor fill, border, focusBorder;
    QColor checkedFill, tick;
    QColor text;
    int box = 20, textGap = 6;
    qreal radius = 4, borderWidth = 1.5, tickWidth = 2;
    QPointF tickStart{4.5, 0.5}, tickKnee{8, 4}, tickEnd{-4, 5.5};
    qreal textSize = AppFonts::Size::compact;
    static CheckBoxStyle of(Brightness brightness);
};

// The ring a control draws while it shows the keyboard focus: `ring`, `width` wide, along the
// inside of the control's box, and within it a line of `inner` that keeps the ring clear of a
// filled control (a blue button, a ticked box); a control with room around its box draws the ring
// alone, `gap` outside the box. A box without corners of its own gets `radius`.
struct FocusRingStyle {
    QColor ring, inner;
    qreal width = 2, innerWidth = 1.5, gap = 1, radius = 6;
    static FocusRingStyle of(Brightness brightness);
};

// The segmented switch: equal segments on a rounded track, `inset` inside it; the selected one on
// a horizontal gradient with its glows. A segment is at least labelPadding wider than its label,
// which is elided labelMargin short of the segment's width.
struct SegmentedStyle {
    QColor track;
    QColor selectedFrom, selectedTo, selectedText, text;
    QList<BoxShadow> selectedGlows;
    int inset = 4, segmentHeight = 36;
    qreal radius = 10, labelPadding = 32, labelMargin = 8;
    qreal labelSize = AppFonts::Size::body;
    int labelWeight = AppFonts::kRegular, selectedWeight = AppFonts::kSemiBold;
    static SegmentedStyle of(Brightness brightness);
};

// The time picker's step chevrons, drawn over its step buttons; dimmer while disabled.
struct TimePickerStyle {
    QColor arrow, disabledArrow;
    qreal arrowSize = 20;
    static TimePickerStyle of(Brightness brightness);
};

}  // namespace ControlPalette
