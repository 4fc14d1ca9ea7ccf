#pragma once

// Colours of the chat page around the transcript: the header and its chips, the credit warning
// banner, the mode tabs, the loading and error states and the recharge snack bar.

#include "design/theme/app_theme.h"
#include "design/tokens/button_style.h"

#include <QColor>

namespace ChatPagePalette {

struct HeaderStyle {
    QColor fill, shadow, counts, chipFill, chipBorder, chipText, chipIcon;
};
HeaderStyle header(Brightness b);

struct BannerStyle {
    QColor fill, icon, text, extra, buttonFill, buttonText;
};
BannerStyle banner(Brightness b, bool critical);

struct ModeTabsStyle {
    QColor dot, title, selectedFill, selectedContent, idleBorder, idleContent, description;
};
ModeTabsStyle modeTabs(Brightness b);

struct StatusStyle {
    QColor spinner, loadingText, errorIcon, errorTitle, errorText, buttonBorder, buttonText, buttonHover;
};
StatusStyle status(Brightness b);

struct SnackBarStyle {
    QColor fill, icon, text, action, shadow;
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
