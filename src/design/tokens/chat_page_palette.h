#pragma once

// Colours of the chat page around the transcript: the header and its chips, the credit warning
// banner, the mode tabs, the loading and error states and the recharge snack bar.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace ChatPagePalette {

// The row above the transcript: its insets, the counts and the shadow that fades out below it.
struct HeaderStyle {
    QColor fill, shadow, counts;
    int insetH = 32, insetV = 12, shadowHeight = 4, countsGap = 8;
    qreal countsSize = AppFonts::Size::caption;
};
HeaderStyle header(Brightness b);

// The header's chip: a pill with an icon and a label, under a hairline border.
struct HeaderChipStyle {
    QColor fill, border, text, icon;
    qreal radius = 20, borderWidth = 0.5, iconSize = 14;
    int gap = 6, padH = 12, padV = 6;
    qreal labelSize = AppFonts::Size::caption;
    int labelWeight = AppFonts::kMedium;
};
HeaderChipStyle headerChip(Brightness b);

struct BannerStyle {
    QColor fill, icon, text, extra, buttonFill, buttonText;
};
BannerStyle banner(Brightness b, bool critical);

struct ModeTabsStyle {
    QColor dot, title, selectedFill, selectedContent, idleBorder, idleContent, description;
    int dotSize = 6;
};
ModeTabsStyle modeTabs(Brightness b);

struct StatusStyle {
    QColor spinner, loadingText, errorIcon, errorTitle, errorText, buttonBorder, buttonText, buttonHover;
};
StatusStyle status(Brightness b);

// The snack bar: `side` from the page's edges, `bottom` above its foot, at least `minHeight` high.
struct SnackBarStyle {
    QColor fill, icon, text, action, shadow;
    int side = 16, bottom = 80, minHeight = 48, iconSize = 18;
    qreal radius = 8;
};
SnackBarStyle snackBar(Brightness b);

// The banner's "去充值": 30 high, a filled rounded rectangle that lightens under the pointer.
ButtonStyle bannerButton(bool critical);
// A mode tab: 92 × 36, fully rounded, its icon before the label, filled when selected.
ButtonStyle modeTab(const QString &glyph);
// "重试" of the error state: an outline, an icon before the label, a fill under the pointer.
ButtonStyle retryButton(const QString &glyph);
// The snack bar's action: its text alone.
ButtonStyle snackBarAction();

}  // namespace ChatPagePalette
