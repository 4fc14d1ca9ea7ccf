#pragma once

// Colours of the chat screens (bubbles, tool steps, input box, welcome panel), one small style
// struct per painted part, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/spinner_style.h"

#include <QColor>
#include <functional>

class QWidget;

namespace ChatPalette {

// Both themes.
QColor modeGold();         // agent mode and agents in the mode label and header
QColor runningStepIcon();  // a tool call still running
QColor copiedLabelFill();  // the "已复制" label
QColor warningOrange();    // the credit card's icon

// The chat's small spinners: a three-quarter arc turning once a second, its stroke an eighth of
// its size (at least 1.5) unless given, inset by the stroke's whole width.
ArcSpinnerStyle spinner(int size, std::function<QColor(Brightness)> colour, qreal stroke = 0);

struct AvatarStyle {
    // The raised surface is about the canvas's own colour in the light theme: a ring outlines the
    // user's disc.
    QColor userFill, assistantFill, letter, userRing;
    int size = 28;
    qreal ringWidth = 1;
    qreal letterSize = AppFonts::Size::caption;
    int letterWeight = AppFonts::kSemiBold;
};
AvatarStyle avatar(Brightness b);

// The user's question: its text on a gradient box, `textSize` times the text scale.
struct UserBubbleStyle {
    QColor gradientStart, gradientEnd, text, selection;
    int padH = 16, padV = 10;
    qreal radius = 14;
    qreal textSize = AppFonts::Size::body;
};
UserBubbleStyle userBubble(Brightness b);

// The thinking chip and the tool-step header.
struct ChipStyle {
    QColor fill, border, icon, text;
};
ChipStyle chip(Brightness b);

// The thinking chip: the spinner while the answer is thought out, the bulb after, then the label,
// on a hairline pill.
struct ThinkingChipStyle {
    QColor fill, border, icon, text, spinner;
    int paddingLeft = 10, paddingRight = 12, paddingV = 5, gap = 6;
    int spinnerSize = 12, iconSize = 14;
    qreal borderWidth = 1;
    qreal textSize = AppFonts::Size::caption;
};
ThinkingChipStyle thinkingChip(Brightness b);

struct ToolStepsStyle {
    QColor boxFill, boxBorder, icon, runningIcon, text;
};
ToolStepsStyle toolSteps(Brightness b);

// Amber notice bars (hints, errors, the background-run notice): a rounded hairline box, the
// leading icon on the text's first line, the wrapped text, then the trailing view.
struct NoticeStyle {
    QColor fill, border, icon, text;
    int paddingLeft = 12, paddingRight = 8, paddingV = 8, gap = 8;
    qreal radius = 8, borderWidth = 1;
    int iconSize = 16;  // also the stopped run's icon that leads its bar
    qreal textSize = AppFonts::Size::compact, lineHeight = 1.5;
};
NoticeStyle notice(Brightness b);

// The risk notice under a finished answer: the amber icon on the title's line, the title over
// the wrapped notice.
struct RiskCardStyle {
    QColor fill, border, icon, title, text;
    int paddingH = 12, paddingV = 10, gap = 8, lineGap = 2;
    qreal radius = AppRadius::control, borderWidth = 1;
    int iconSize = 16, firstLineHeight = 18;
    qreal textSize = AppFonts::Size::caption, lineHeight = 1.5;
    int titleWeight = AppFonts::kSemiBold;
};
RiskCardStyle riskCard(Brightness b);

// The card of an answer refused for lack of credits: the large warning icon over the centred
// text and "去充值".
struct CreditCardStyle {
    QColor fill, border, icon, text;
    int paddingH = 24, paddingV = 20, gap = 12, iconSize = 40;
    qreal radius = AppRadius::card, borderWidth = 1;
    qreal lineHeight = 1.5;
};
CreditCardStyle creditCard(Brightness b);

// The tool-step header chip: the steps icon, the count and the turning chevron on a pill.
struct ToolStepsHeaderStyle {
    QColor fill, border, icon, text;
    int height = 28;
    qreal paddingLeft = 10, paddingRight = 8, iconSize = 14, iconGap = 6, chevronGap = 4, chevronSize = 16;
    qreal borderWidth = 1;
    qreal fontSize = AppFonts::Size::caption;
    static ToolStepsHeaderStyle of(Brightness b);
};

// Small filled buttons inside notice bars ("重试", "刷新"): an icon, or the spinner while busy,
// before the label; a shade darker while pressed.
struct SmallButtonStyle {
    QColor fill, text;
    int height = 26, pressedDarker = 110;
    qreal radius = 6, paddingH = 10, iconSize = 14, iconGap = 4;
    int spinnerSize = 12;
    qreal spinnerInset = 1;  // from the icon's box
    qreal fontSize = AppFonts::Size::caption;
    int fontWeight = AppFonts::kMedium;
};
SmallButtonStyle smallButton(Brightness b);

// The copy button and the "已复制" label it shows beside itself.
struct CopyButtonStyle {
    QColor hoverFill, icon, labelFill, labelText;
    int size = 28;
    qreal hoverRadius = 6, iconSize = 16;
    int labelHeight = 22, labelPaddingH = 8, labelGap = 6;
    qreal labelRadius = 4;
    qreal labelFontSize = AppFonts::Size::caption;
    int tipPaddingV = 14, tipGap = 20;  // the tooltip, above the button
};
CopyButtonStyle copyButton(Brightness b);

// The round send button: the brand gradient with a white arrow while a text can go, grey before.
struct SendButtonStyle {
    QColor start, end, icon, disabledFill, disabledIcon;
    int size = 32;
    qreal iconSize = 18;
    static SendButtonStyle of(Brightness b);
};

// The round stop button: a red tint with a rounded red square.
struct StopButtonStyle {
    QColor fill, icon;
    int size = 32;
    qreal square = 10, squareRadius = 2;
    static StopButtonStyle of(Brightness b);
};

// The answer's Markdown.
struct MarkdownColors {
    QColor text, heading, inlineCode, codeSurface, codeBorder, quoteText, quoteBar, rule, tableBorder, tableHeader,
        link;
};
MarkdownColors markdown(Brightness b);

struct InputStyle {
    QColor fill, border, shadow, glowStrong, glowSoft, text, hint, prompt;
    QColor modeBlue, modeGold, modeText, modeDescription;
};
InputStyle input(Brightness b);

// The welcome panel: the agent's round badge, its name (larger than any title of the scale), the
// "智能体已激活" pill with its dot, and the short fading line under the brand text.
struct WelcomeStyle {
    QColor badgeStart, badgeEnd, icon, title, description, pillFill, pillBorder, pillText, pillDot, line;
    int badgeSize = 72;
    qreal badgeIconSize = 34;
    qreal titleSize = 26;
    int pillHeight = 28, pillPadH = 14, pillDotSize = 6, pillGap = 6;
    qreal pillBorderWidth = 1;
    qreal pillTextSize = AppFonts::Size::caption;
    int pillTextWeight = AppFonts::kMedium;
    int lineWidth = 120, lineHeight = 2;
};
WelcomeStyle welcome(Brightness b);

}  // namespace ChatPalette
