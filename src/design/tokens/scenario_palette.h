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

// The wide header's accent bar and texts, and the narrow header's blue band.
struct HeaderStyle {
    QColor accentBar, title, subtitle;
    QColor bandFrom, bandTo, bandText;

    static HeaderStyle of(Brightness b);
};

// A section's title, its count badge and its note.
struct SectionStyle {
    QColor title, badgeFill, badgeText, note;

    static SectionStyle of(Brightness b);
};

// The blue "对话" button of both cards.
struct ChatButtonStyle {
    QColor fill, hoverFill, text;

    static ChatButtonStyle of(Brightness b);
};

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

// Loading and empty states.
struct StateStyle {
    QColor spinner, emptyIconFill, emptyIcon, emptyText;

    static StateStyle of(Brightness b);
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
inline DialogStyle dialogOf(const QWidget *w) {
    return DialogStyle::of(AppTheme::brightnessOf(w));
}

// A button of the credit gate's row, 38 high: plain text, an outline, or filled; each with its
// hover fill.
enum class GateLook { plain, outlined, filled };
::ButtonStyle gateButton(GateLook look);

}  // namespace ScenarioPalette
