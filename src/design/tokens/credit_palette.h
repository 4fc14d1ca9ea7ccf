#pragma once

// The colours of the account centre (balance, recharge, orders, records, coupons) that the shared
// tokens do not have. Every painted credit widget builds its style struct here for the brightness
// it is drawn in.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace CreditPalette {

// Fixed colours, the same in both themes.
QColor brand();        // #2563EB
QColor success();      // #22C55E
QColor danger();       // #EF4444
QColor warning();      // #F59E0B
QColor info();         // #3B82F6
QColor neutral();      // #737373, the unknown record type
QColor onColour();     // white text on a filled colour
QColor transparent();  // no fill
QColor qrModule();     // the dark squares of a QR code
// `colour` at `percent` opacity: the soft fills behind icons, pills and boxes.
QColor soft(const QColor &colour, int percent = 10);

// The card of the account centre and of its dialogs.
struct CardStyle {
    QColor fill, border, shadow;
    QColor backdrop;  // the dimmed area around the card when it lies over the shell
    QColor divider;
    static CardStyle of(Brightness b);
};

// The hairline between the card's parts.
struct DividerStyle {
    QColor colour;
    int thickness = 1;
    static DividerStyle of(Brightness b);
};

// The thin scroll bar of the credit lists: only its handle, `inset` from either side, darker
// under the pointer or while dragged.
struct ScrollBarStyle {
    QColor handle, handleHover;
    int width = 8;
    qreal inset = 2;
    static ScrollBarStyle of(Brightness b);
};

// A rounded pill: an optional glyph, then a medium text of the caller's size, the glyph as large
// as the text. Its colours are the caller's.
struct PillStyle {
    int padH = 8, textRight = 6, glyphGap = 4;
    qreal heightFactor = 1.9;  // of the text size
    qreal textSize = AppFonts::Size::caption;
    int textWeight = AppFonts::kMedium;
    static constexpr PillStyle of() { return {}; }
};

// The QR code: dark squares `margin` inside a fixed square, on white in the dark theme.
struct QrCodeStyle {
    QColor ground, module;
    int size = 200, margin = 10;
    qreal overlap = 0.25;  // neighbouring squares overlap by a hair so no seams show
    static QrCodeStyle of(Brightness b);
};

// The balance card: a blue diagonal gradient with white text.
struct BalanceCardStyle {
    QColor from, to;
    QColor text, textSoft;
    QColor pillFill;
    qreal radius = 16;
    int padH = 22, padV = 18;
    qreal figureSize = 32;  // the available balance, the largest figure of the account centre
    static BalanceCardStyle of(Brightness b);
};

// Tabs, chips and the segmented mode switch: the selected item is brand blue.
struct SelectableStyle {
    QColor selectedFill, selectedText, selectedBorder;
    QColor fill, text, subText, border, hover;
    static SelectableStyle of(Brightness b);
};

// Small boxes: the red error box, the amber warning box, the highlighted info rows.
struct NoticeStyle {
    QColor errorFill, errorBorder, errorText;
    QColor warningFill, warningIcon;
    QColor infoFill;
    static NoticeStyle of(Brightness b);
};

// Buttons that are not the primary AppButton: outlined, text and small filled ones.
struct ButtonStyle {
    QColor outline, text, hover, disabledText;
    QColor filled, onFilled;
    static ButtonStyle of(Brightness b);
};

// The credit screens' buttons other than the primary AppButton.
enum class ButtonKind {
    filled,    // brand blue with white text
    outlined,  // subtle outline, secondary text
    text,      // no frame, brand text
    danger,    // red outline and text
};
// `height` high, a `textSize` medium label, an optional glyph before it.
::ButtonStyle button(ButtonKind kind, int height = 40, const QString &glyph = {}, qreal textSize = 14);
// A selectable chip, `height` high and fully rounded: brand blue filled and outlined when checked.
::ButtonStyle chip(int height = 32);
// A segment of the recharge mode switch, 40 high, sharing the track: filled when selected.
::ButtonStyle modeSegment(const QString &glyph);

}  // namespace CreditPalette
