#pragma once

// The colours of the account centre (balance, recharge, orders, records, coupons) that the shared
// tokens do not have. Every painted credit widget builds its style struct here for the brightness
// it is drawn in.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_style.h"
#include "design/tokens/field_frame_style.h"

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

// The balance chip of the title bar: a rounded hairline box, clear of a margin at its right, around
// the bolt, the value (in the status colour) and the unit.
struct BalanceChipStyle {
    QColor fill, border;
    QColor loading, normal, warning, critical;  // the bolt and the value by the balance's status
    QColor unit;
    int height = 32, paddingH = 10, marginRight = 4;
    qreal radius = 10, borderWidth = 0.5;
    int boltSize = 14, boltGap = 4, unitGap = 2;
    qreal valueSize = AppFonts::Size::compact, unitSize = AppFonts::Size::micro, unitLetterSpacing = 0.3;
    int valueWeight = AppFonts::kSemiBold;
    static BalanceChipStyle of(Brightness b);
};

// A tab of the account centre's tab bar: the label, brand blue and bolder with a rounded
// indicator under it when selected, the indicator a little wider than the label.
struct CenterTabStyle {
    QColor text, selected;
    int height = 44;
    qreal fontSize = AppFonts::Size::body;
    int weight = AppFonts::kMedium, selectedWeight = AppFonts::kSemiBold;
    int indicatorHeight = 3, indicatorExtra = 24, indicatorMargin = 16;
    qreal indicatorRadius = 1.5;
    static CenterTabStyle of(Brightness b);
};

// A preset amount of the recharge section: the amount over "元" in a rounded chip, filled brand
// blue when chosen.
struct AmountChipStyle {
    QColor fill, hover, border, text, unit;
    QColor selectedFill, selectedBorder, selectedText;
    int width = 72, height = 48;
    qreal radius = 10, borderWidth = 1;
    qreal amountSize = 17;  // between the scale's subtitle and heading
    int amountWeight = AppFonts::kBold;
    int amountTop = 4, amountHeight = 24, unitTop = 27, unitHeight = 16;
    qreal unitSize = AppFonts::Size::tiny;
    static AmountChipStyle of(Brightness b);
};

// The custom amount box around "或输入", its field and "元": a rounded box, its border brand blue
// and thicker while the custom amount is chosen.
struct CustomAmountBoxStyle {
    QColor fill, border, selectedBorder;
    int height = 48;
    qreal radius = 10, borderWidth = 1, selectedBorderWidth = 1.5;
    static CustomAmountBoxStyle of(Brightness b);
};

// The custom amount field's hint "金额", in the size and colour of "或输入" and "元", a little in
// from the field's left edge.
struct CustomAmountHintStyle {
    QColor text;
    qreal fontSize = AppFonts::Size::compact;
    int inset = 2;
    static CustomAmountHintStyle of(Brightness b);
};

// The pay-method chip: outlined in brand blue on a soft fill, the method's glyph, its name and
// the filled radio mark at the right.
struct PayMethodChipStyle {
    QColor fill, border, icon, label;
    int width = 132, height = 44;
    qreal radius = 10, borderWidth = 1.5;
    qreal iconSize = 18;
    int iconLeft = 12, iconWidth = 20, markRight = 32;
    int labelLeft = 38, labelRoom = 72;  // the width the label leaves to the rest
    qreal labelSize = AppFonts::Size::body;
    int labelWeight = AppFonts::kMedium;
    static PayMethodChipStyle of(Brightness b);
};

// A usable coupon of the redeem dialog: the radio mark, the value badge, the name over the
// expiry; outlined in brand blue on a soft fill when chosen.
struct CouponOptionStyle {
    QColor fill, border, mark;
    QColor selectedFill, selectedBorder, selectedMark;
    QColor badgeFill, selectedBadgeFill, badgeText;
    QColor name, expiry;
    int height = 64;
    qreal radius = 12, borderWidth = 1, selectedBorderWidth = 1.5, inset = 0.5;
    qreal markSize = 20;
    int markLeft = 12, markWidth = 22;
    int badgeLeft = 44, badgeWidth = 64, badgeHeight = 40;
    qreal badgeRadius = 8;
    qreal badgeSize = AppFonts::Size::heading;
    int badgeWeight = AppFonts::kBold;
    int textGap = 12, textRight = 12;  // after the badge; before the right edge
    int nameTop = 12, nameHeight = 20, expiryTop = 34, expiryHeight = 18;
    qreal nameSize = AppFonts::Size::body, expirySize = AppFonts::Size::caption;
    int nameWeight = AppFonts::kMedium;
    static CouponOptionStyle of(Brightness b);
};

// A recharge order's card, cardGap above the next: the receipt glyph and the order number with
// the status pill at the right, three columns of title over value, the times, and while unpaid
// the "去支付" button at the bottom right.
struct OrderCardStyle {
    QColor title, detail, faded;
    int cardGap = 12, padding = 16, headHeight = 24, columnsHeight = 42, lineHeight = 20, sectionGap = 12;
    int payGap = 8, payWidth = 92, payHeight = 30;
    qreal radius = 14, borderWidth = 1;
    int pillPadding = 18, pillDrop = 1, pillHeight = 22, pillTint = 14, pillGap = 8;
    qreal pillRadius = 11, pillSize = AppFonts::Size::caption;
    int pillWeight = AppFonts::kMedium;
    int receiptWidth = 20, numberLeft = 26;
    qreal receiptSize = 18, numberSize = AppFonts::Size::compact;
    int numberWeight = AppFonts::kMedium;
    qreal columnTitleSize = AppFonts::Size::caption, columnValueSize = AppFonts::Size::body;
    int columnValueWeight = AppFonts::kBold, methodWeight = AppFonts::kSemiBold;
    qreal timeSize = AppFonts::Size::caption;
    qreal payRadius = 8, payIconSize = 15, paySize = AppFonts::Size::compact;
    int payWeight = AppFonts::kSemiBold, payIconLeft = 12, payIconWidth = 18, payTextLeft = 34, payTextRight = 4;
    static OrderCardStyle of(Brightness b);
};

// A coupon of "我的优惠券": a card (outlined in brand blue while usable) cardGap above the next,
// the face value on a tinted panel at its left behind a dashed line, and after it the title with
// the status badge at the right, the detail rows and, while usable, the "用券充值" button.
struct CouponCardStyle {
    QColor title, detail, faded;
    int cardGap = 12, panelWidth = 104, padding = 14, titleHeight = 24, titleGap = 4, metaHeight = 22;
    int buttonHeight = 36, buttonGap = 8, minHeight = 112;
    qreal radius = 14, borderWidth = 1, usableBorderWidth = 1.2, dashInset = 10;
    int panelTint = 6, usablePanelTint = 8, badgeTint = 12;
    qreal valueSize = 28, symbolSize = AppFonts::Size::body, captionSize = AppFonts::Size::caption;
    int valueWeight = AppFonts::kBold;
    int symbolGap = 2, valueRise = 8, symbolTop = 16, symbolHeight = 26, valueTop = 22, valueHeight = 34;
    int captionTop = 16, captionHeight = 18;
    int badgePadding = 16, badgeDrop = 2, badgeHeight = 20, badgeGap = 8;
    qreal badgeRadius = 10, badgeSize = AppFonts::Size::tiny, titleSize = AppFonts::Size::emphasis;
    int badgeWeight = AppFonts::kMedium, titleWeight = AppFonts::kSemiBold;
    int metaIconWidth = 16, metaTextLeft = 22;
    qreal metaIconSize = 14, metaSize = AppFonts::Size::caption;
    int metaHighlightWeight = AppFonts::kBold;
    qreal buttonRadius = 10, buttonIconSize = 16, buttonSize = AppFonts::Size::compact;
    int buttonWeight = AppFonts::kSemiBold, buttonIconWidth = 18, buttonTextLeft = 22, buttonSlack = 2;
    static CouponCardStyle of(Brightness b);
};

// A row of the credit records: a card rowGap above the next, the type's icon tile at its left,
// the type over the time (and the remark) after it, the amount over the balance at its right.
// While more rows load, the footer row holds a spinner arc.
struct CreditRecordStyle {
    QColor title, detail;
    int rowHeight = 72, rowHeightWithRemark = 88, rowGap = 8, footerHeight = 40;
    qreal radius = 14, borderWidth = 1;
    qreal padding = 14, tile = 40, tileRadius = 10, glyphSize = 20;
    int columnGap = 12, amountSlack = 4, amountHeight = 22, balanceGap = 2;
    int top = 14, remarkTop = 12, titleHeight = 22, lineHeight = 18;
    qreal amountSize = AppFonts::Size::subtitle, detailSize = AppFonts::Size::caption, titleSize = AppFonts::Size::body;
    int amountWeight = AppFonts::kBold, titleWeight = AppFonts::kMedium;
    qreal spinnerSize = 18, spinnerWidth = 2, spinnerSpan = 270;
    static CreditRecordStyle of(Brightness b);
};

// A side of the date filter: the field frame (lighter under the pointer), the calendar glyph and
// the day, or the placeholder in a fainter colour.
struct DateBoxStyle {
    FieldFrameStyle frame;
    QColor hoverFill, icon, date, placeholder;
    int width = 120, height = 36;
    qreal iconSize = 16;
    int iconLeft = 10, iconWidth = 18, textLeft = 34, textRight = 6;
    qreal fontSize = AppFonts::Size::compact;
    int fontWeight = AppFonts::kMedium;
    static DateBoxStyle of(Brightness b);
};

}  // namespace CreditPalette
