#pragma once

// The colours of the scenario tab ("智能体"): its headers, section headers, agent cards, states
// and credit dialogs, one style struct per painted widget, built for a brightness.

#include "design/theme/app_theme.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_style.h"

#include <QColor>
#include <QList>

class QWidget;

namespace ScenarioPalette {

// The wide header's texts.
struct HeaderStyle {
    QColor title, subtitle;

    static HeaderStyle of(Brightness b);
};

// The rounded bar before the wide header's title.
struct AccentBarStyle {
    QColor fill;
    int width = 4, height = 24;
    qreal radius = 2;

    static AccentBarStyle of(Brightness b);
};

// The narrow header: a blue gradient band with one centred line, cut to fit.
struct BandStyle {
    QColor from, to, text;
    int height = 52, hintWidth = 320;
    qreal radius = 14, textInset = 16;
    qreal textSize = AppFonts::Size::emphasis;
    int textWeight = AppFonts::kMedium;

    static BandStyle of(Brightness b);
};

// A section's title, its count on a pill badge `badgeGap` after it, and the note `noteGap` after
// the badge, all on one line.
struct SectionStyle {
    QColor title, badgeFill, badgeText, note;
    int height = 28, hintRoom = 240;  // the width the hint keeps beside the title
    qreal badgeHeight = 20, badgeMinWidth = 22, badgePaddingH = 6, badgeRadius = 10;
    qreal badgeGap = 8, noteGap = 12;
    qreal titleSize = AppFonts::Size::subtitle, badgeSize = AppFonts::Size::caption, noteSize = AppFonts::Size::caption;
    int titleWeight = AppFonts::kSemiBold, badgeWeight = AppFonts::kSemiBold;

    static SectionStyle of(Brightness b);
};

// The blue "对话" button of both cards.
struct ChatButtonStyle {
    QColor fill, hoverFill, text;

    static ChatButtonStyle of(Brightness b);
};

// Its sizes, the same in both themes: regular on the orchestrator's card, compact in the grid.
// The icon and the label are centred together, `iconGap` apart.
struct ChatButtonMetrics {
    qreal height, paddingH, iconSize, fontSize;
    qreal iconGap = 4, radius = 8;
    qreal textSlack = 2;  // beyond the label's advance, so its last glyph is never clipped
    int fontWeight = AppFonts::kMedium;
};
constexpr ChatButtonMetrics chatButtonMetrics(bool compact) {
    return compact
               ? ChatButtonMetrics{.height = 28, .paddingH = 10, .iconSize = 12, .fontSize = AppFonts::Size::caption}
               : ChatButtonMetrics{.height = 32, .paddingH = 14, .iconSize = 14, .fontSize = AppFonts::Size::compact};
}

// A research agent's card in the grid.
struct AgentCardStyle {
    QColor fill, hoverFill;
    QColor border, hoverBorder;
    QList<BoxShadow> hoverShadow;
    QColor tileFill, tileIcon;
    QColor name, description;
    ChatButtonStyle chat;
    // The tile padding in from the card's left, the compact chat button as far in from its right;
    // the name over the description (lineGap apart) between them, tileGap after the tile and
    // chatGap before the button.
    qreal radius = 12, borderWidth = 1, padding = 14;
    qreal tile = 40, tileRadius = 10, glyphSize = 20;
    qreal tileGap = 12, chatGap = 10, lineGap = 3;
    qreal nameSize = AppFonts::Size::compact, descriptionSize = AppFonts::Size::caption;
    int nameWeight = AppFonts::kSemiBold;

    static AgentCardStyle of(Brightness b);
};

// The orchestrating agent's wide card: the accent bar at its left edge, the gradient tile with the
// agent's icon, the name over the description, the chat button at the right; it lifts and tints
// under the pointer.
struct OrchestratorCardStyle {
    QColor fill, hoverFill;
    QColor border, hoverBorder;
    QList<BoxShadow> hoverShadow;
    QColor accentBar;
    QColor tileFrom, tileTo, tileIcon;
    QColor name, description;
    ChatButtonStyle chat;
    int height = 88, hintWidth = 480, hoverMs = 180;
    qreal radius = 14, borderWidth = 1, accentWidth = 4, padding = 20;
    qreal tile = 48, tileRadius = 12, glyphSize = 24;
    qreal textGap = 16;  // from the tile to the texts, and from the texts to the button
    qreal lineGap = 4;   // between the name and the description
    qreal nameSize = AppFonts::Size::body, descriptionSize = AppFonts::Size::caption;
    int nameWeight = AppFonts::kSemiBold;

    static OrchestratorCardStyle of(Brightness b);
};

// The loading state.
struct StateStyle {
    QColor spinner;

    static StateStyle of(Brightness b);
};

// The empty state: the robot on a tinted disc a quarter of the way down (at least `minTop`
// from the top), the line `textGap` under the disc.
struct EmptyStateStyle {
    QColor discFill, icon, text;
    qreal discSize = 72, iconSize = 34, minTop = 24, topFraction = 0.25;
    qreal textGap = 16, textHeight = 24;
    qreal textSize = AppFonts::Size::body;

    static EmptyStateStyle of(Brightness b);
};

// The low-credit and credit-exhausted dialogs.
struct DialogStyle {
    QColor dim, boxFill, boxBorder;
    QColor clearLayer;  // under a page that dims by itself
    QColor title, text;
    QColor warningIcon, errorIcon;
    QColor plainText, plainHoverFill;
    QColor outlineBorder, outlineText, outlineHoverFill;
    QColor filledFill, filledHoverFill, filledText;

    static DialogStyle of(Brightness b);
};

inline HeaderStyle headerOf(const QWidget *w) {
    return HeaderStyle::of(AppTheme::brightnessOf(w));
}
inline AccentBarStyle accentBarOf(const QWidget *w) {
    return AccentBarStyle::of(AppTheme::brightnessOf(w));
}
inline BandStyle bandOf(const QWidget *w) {
    return BandStyle::of(AppTheme::brightnessOf(w));
}
inline SectionStyle sectionOf(const QWidget *w) {
    return SectionStyle::of(AppTheme::brightnessOf(w));
}
inline AgentCardStyle agentCardOf(const QWidget *w) {
    return AgentCardStyle::of(AppTheme::brightnessOf(w));
}
inline OrchestratorCardStyle orchestratorCardOf(const QWidget *w) {
    return OrchestratorCardStyle::of(AppTheme::brightnessOf(w));
}
inline StateStyle stateOf(const QWidget *w) {
    return StateStyle::of(AppTheme::brightnessOf(w));
}
inline EmptyStateStyle emptyStateOf(const QWidget *w) {
    return EmptyStateStyle::of(AppTheme::brightnessOf(w));
}
inline DialogStyle dialogOf(const QWidget *w) {
    return DialogStyle::of(AppTheme::brightnessOf(w));
}

// A button of the credit gate's row, 38 high: plain text, an outline, or filled; each with its
// hover fill.
enum class GateLook { plain, outlined, filled };
::ButtonStyle gateButton(GateLook look);

}  // namespace ScenarioPalette
