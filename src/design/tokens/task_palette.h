#pragma once

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_style.h"
#include "design/tokens/field_frame_style.h"

#include <QColor>

// Colours of the task area (task list, tree rows, badges and the page's own dialogs) that the shared
// tokens do not hold, and the styles its painted controls draw and measure from.
namespace TaskPalette {

QColor running();  // blue: running badges, chain tags, the root stripe, blue actions
QColor done();     // green: finished badges
QColor failed();   // red: failed badges and delete actions
QColor cron();     // amber: the cron-task tag
// `ink` at 10 % opacity, the background of badges and tags.
QColor soft(const QColor &ink);

// The amber notice strip under the search bar.
QColor noticeFill(Brightness b);
QColor noticeBorder(Brightness b);
QColor noticeText(Brightness b);
// The amber note of the delete confirmation for a running task.
QColor runningNote(Brightness b);

// The notice strip itself: a hairline box, the info glyph and one line cut to fit.
struct NoticeStripStyle {
    QColor fill, border, text;
    int height = 36, iconLeft = 12, iconBox = 18, textLeft = 36, textRight = 12;
    qreal radius = 8, borderWidth = 1, iconSize = 16;
    qreal textSize = AppFonts::Size::compact;
};
NoticeStripStyle noticeStrip(Brightness b);

// The list's loading state: an arc turning round its centre, "加载中..." `textGap` below it when
// shown with text.
struct LoadingStyle {
    QColor arc, text;
    qreal arcSize = 28, stroke = 3;
    int arcSpan = 270, textGap = 24, textHeight = 24;
    qreal textSize = AppFonts::Size::body;
};
LoadingStyle loading(Brightness b);

// The empty state's glyph on its round soft tile.
struct EmptyIconStyle {
    QColor fill, glyph;
    int size = 64;
    qreal iconSize = 30;
};
EmptyIconStyle emptyIcon(Brightness b);

// The search field's box: a hairline border, thicker in the accent while the field has focus.
struct SearchFieldStyle {
    QColor fill, border, focusBorder;
    int height = 40;
    qreal radius = 10, borderWidth = 1, focusBorderWidth = 1.5;
    int iconSize = 18;  // the leading magnifier, when shown
};
SearchFieldStyle searchField(Brightness b);

// A task's status badge, a pill of its status colour: the glyph, then the label. Its colours
// come with the status.
struct StatusBadgeStyle {
    int height = 20, padding = 8, iconSize = 12, gap = 3;
};
constexpr StatusBadgeStyle statusBadge() {
    return {};
}

// The report viewer's document glyph on its blue tile.
struct ReportTileStyle {
    QColor fill, glyph;
    int size = 40;
    qreal radius = 10, iconSize = 22;
};
ReportTileStyle reportTile(Brightness b);

// The report viewer's failed and empty messages: a large glyph over one line, both in the
// message's colour.
struct ReportMessageStyle {
    int iconSize = 48, gap = 12;
    qreal textSize = AppFonts::Size::body;
};
constexpr ReportMessageStyle reportMessage() {
    return {};
}

// The layer that dims the page under its dialogs (black at 54 %).
QColor dim();
// A child task's block inside its group card, and the monospace code tag.
QColor childFill(Brightness b);
QColor codeFill(Brightness b);
// An action button under the pointer.
QColor actionHover(Brightness b);

// A button of the task dialogs, 96 × 36: outlined in the border colour, lit under the pointer.
::ButtonStyle dialogButton();
// The same filled with `fill` and white text (the confirm buttons), darker while pressed.
::ButtonStyle dialogButton(const QColor &fill);

// The cron form's submit button, 120 × 40: amber while it may be pressed, grey when not.
::ButtonStyle cronSubmitButton();
// "下载" of the report viewer, 36 high: blue with `glyph` before the text, lighter under the
// pointer, darker while pressed.
::ButtonStyle downloadButton(const QString &glyph);
// A text link with a blue outline ("清除筛选条件"), on a soft fill under the pointer.
::ButtonStyle linkButton();

// The cron form's fields, boxes and drop-downs are all this high.
inline constexpr int kFieldHeight = 46;

// The small icon button of the task overlays: the glyph in a tap area padded on every side, a
// rounded fill under the pointer; `ink` unless the button is given a colour.
struct MiniButtonStyle {
    QColor ink, hover;
    int iconSize = 12, padding = 4;
    qreal radius = 8;
    int side() const { return iconSize + 2 * padding; }
    static MiniButtonStyle of(Brightness b);
};

// A choice of the export-format dialog: the blue icon at the left, the title over the hint after
// it, a rounded fill under the pointer.
struct FormatOptionStyle {
    QColor hover, icon, title, hint;
    int width = 280, height = 60;
    qreal radius = 10;
    qreal iconSize = 26;
    int iconLeft = 12, iconWidth = 32;
    int textLeft = 56, textRight = 8;
    int titleTop = 10, titleHeight = 20, hintTop = 31, hintHeight = 18;
    qreal titleSize = AppFonts::Size::body, hintSize = AppFonts::Size::caption;
    int titleWeight = AppFonts::kMedium;
    static FormatOptionStyle of(Brightness b);
};

// A stock of the stock picker: a hover plate insetV inside the row, the check box boxLeft in
// (filled with a tick when chosen, else an outlined square), the name after it and the code at
// the right, padding short of the row's end.
struct StockChoiceStyle {
    QColor hover, accent, tick, ring, name, code;
    int height = 44, insetV = 2, boxLeft = 10, gap = 12, padding = 12;
    qreal radius = 8, boxSize = 16, boxRadius = 4, ringWidth = 1.5, tickSize = 14;
    qreal nameSize = AppFonts::Size::body, codeSize = AppFonts::Size::caption;
    static StockChoiceStyle of(Brightness b);
};

// A template's card in the template picker, gap above the next: the category tile padding in,
// the name over up to two lines of description and the meta line (the category chip, the clock
// and the schedule) after it, and the "创建任务" button padding short of the card's end.
struct TemplateCardStyle {
    QColor fill, hoverFill, border, hoverBorder;
    QColor tileFill, accent, name, detail, onButton;
    int height = 124, gap = 12, padding = 16, buttonWidth = 120, buttonHeight = 36;
    qreal radius = 12, borderWidth = 1, tile = 44, tileRadius = 10, tileIconSize = 22, buttonRadius = 10;
    int tileGap = 14, textGap = 16, top = 14, topWithoutMeta = 22, nameHeight = 22, nameStep = 24, lineHeight = 17;
    int descriptionLines = 2;
    qreal nameSize = AppFonts::Size::emphasis, descriptionSize = AppFonts::Size::caption;
    qreal metaSize = AppFonts::Size::tiny, buttonSize = AppFonts::Size::compact;
    int nameWeight = AppFonts::kSemiBold, metaWeight = AppFonts::kMedium, buttonWeight = AppFonts::kMedium;
    int metaBottom = 30, metaHeight = 18, chipPadding = 12, chipGap = 10;
    qreal chipRadius = 4, clockSize = 13;
    int clockWidth = 14, scheduleLeft = 17;
    static TemplateCardStyle of(Brightness b);
};

// A box of the cron form that looks like a field and acts like a button: the field frame, the
// glyph at the left, the value (or the placeholder) after it, the trailing view at the right.
struct FieldBoxStyle {
    FieldFrameStyle frame;
    QColor icon, text, placeholder, disabled;
    int width = 200, height = kFieldHeight;
    qreal iconSize = 16;
    int iconLeft = 12, iconWidth = 18;
    int textLeft = 38, textRight = 30, trailingRight = 10;
    qreal fontSize = AppFonts::Size::body;
    static FieldBoxStyle of(Brightness b);
};

// The cron form's drop-down: the style sheet draws the box, the caret is painted over its right
// end, in a box `caretRight` from the right edge.
struct ComboBoxStyle {
    QColor caret, disabled;
    qreal caretSize = 20;
    int caretRight = 34, caretWidth = 28;
    static ComboBoxStyle of(Brightness b);
};

// The stock box of the cron form: the field frame around the wrapped chips, or the placeholder.
struct StockBoxStyle {
    FieldFrameStyle frame;
    QColor placeholder;
    int width = 200, minWidth = 100, minHeight = kFieldHeight;
    int paddingH = 10, paddingV = 8, placeholderInset = 16;
    qreal fontSize = AppFonts::Size::body;
    static StockBoxStyle of(Brightness b);
};

// A chosen stock in the stock box: its name and the small cross, blue on a blue-tinted pill.
struct StockChipStyle {
    QColor fill, ink;
    int paddingLeft = 10, paddingRight = 6, paddingV = 3, gap = 4;
    qreal fontSize = AppFonts::Size::compact;
    int fontWeight = AppFonts::kMedium;
    static StockChipStyle of(Brightness b);
};

// A radio choice (a ring, a dot inside it when chosen) or a check box (an outlined square, a
// filled one with a tick when checked), then the label.
struct ChoiceMarkStyle {
    QColor accent, accentDisabled, ring, tick, label, labelDisabled;
    int markSize = 16, markLeft = 1, markRoom = 18, labelGap = 8, height = 24;
    qreal ringWidth = 1.5, dotInset = 4, boxRadius = 4, tickSize = 14;
    qreal labelSize = AppFonts::Size::body;
    static ChoiceMarkStyle of(Brightness b);
};

}  // namespace TaskPalette
