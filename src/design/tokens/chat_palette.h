#pragma once

// Colours of the chat screens (bubbles, tool steps, input box, welcome panel), one small style
// struct per painted part, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"

#include <QColor>

class QWidget;

namespace ChatPalette {

// Both themes.
QColor modeGold();         // agent mode and agents in the mode label and header
QColor runningStepIcon();  // a tool call still running
QColor copiedLabelFill();  // the "已复制" label
QColor warningOrange();    // the credit card's icon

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

struct ToolStepsStyle {
    QColor boxFill, boxBorder, icon, runningIcon, text;
};
ToolStepsStyle toolSteps(Brightness b);

// Amber notice bars (hints, errors, the background-run notice) and the risk notice card.
struct NoticeStyle {
    QColor fill, border, icon, text, title;
};
NoticeStyle notice(Brightness b);
NoticeStyle riskCard(Brightness b);

struct CreditCardStyle {
    QColor fill, border, icon, text;
};
CreditCardStyle creditCard(Brightness b);

// Small filled buttons inside notice bars ("重试", "刷新").
struct SmallButtonStyle {
    QColor fill, text;
};
SmallButtonStyle smallButton(Brightness b);

struct CopyButtonStyle {
    QColor hoverFill, icon, labelFill, labelText;
};
CopyButtonStyle copyButton(Brightness b);

// The answer's Markdown.
struct MarkdownColors {
    QColor text, heading, inlineCode, codeSurface, codeBorder, quoteText, quoteBar, rule, tableBorder, tableHeader,
        link;
};
MarkdownColors markdown(Brightness b);

struct InputStyle {
    QColor fill, border, shadow, glowStrong, glowSoft, text, hint, prompt;
    QColor sendStart, sendEnd, sendIcon, sendDisabledFill, sendDisabledIcon;
    QColor stopFill, stopIcon;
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
