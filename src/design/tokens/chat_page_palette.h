#pragma once

// Colours of the chat page around the transcript: the header and its chips, the credit warning
// banner, the mode tabs, the loading and error states and the recharge snack bar.

#include "design/theme/app_theme.h"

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

}  // namespace ChatPagePalette
