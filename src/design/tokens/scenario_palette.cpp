/*
 * Builds the scenario tab's style structs for a brightness. Each of() sets only colour fields and
 * leaves the measures at the header's defaults. The accent bar, the chat button and the loading
 * state ignore the brightness and return the same colours in both themes. Both card styles embed
 * ChatButtonStyle::of, so they share one button colouring. gateButton() resolves no colours
 * itself: it stores a lambda that rebuilds DialogStyle for whatever brightness the button is
 * painted in.
 */
#include "design/tokens/scenario_palette.h"

#include "design/tokens/app_colors.h"

namespace ScenarioPalette {

namespace {
bool scenarioPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

HeaderStyle HeaderStyle::of(Brightness b) {
    HeaderStyle s;
    s.title = AppColors::textPrimary(b);
    s.subtitle = AppColors::textTertiary(b);
    return s;
}

// The parameter is unnamed because the bar is the same colour in both themes.
AccentBarStyle AccentBarStyle::of(Brightness) {
    AccentBarStyle s;
    s.fill = AppColors::brandBlue();
    return s;
}

BandStyle BandStyle::of(Brightness b) {
    BandStyle s;
    // Dark uses two different, deeper gradient stops; light starts from the shared brand blue.
    s.from = scenarioPaletteDark(b) ? themeColor(0x1E3A8A) : AppColors::brandBlue();
    s.to = scenarioPaletteDark(b) ? themeColor(0x1E40AF) : themeColor(0x3B82F6);
    s.text = themeColor(0xFFFFFF);
    return s;
}

SectionStyle SectionStyle::of(Brightness b) {
    SectionStyle s;
    s.title = AppColors::textPrimary(b);
    // Dark uses a different hue at 22 % alpha with a lighter text colour; light uses its hue at 10
    // % with the brand blue text.
    s.badgeFill = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 22) : themeColor(0x2563EB, 10);
    s.badgeText = scenarioPaletteDark(b) ? themeColor(0x93C5FD) : AppColors::brandBlue();
    s.note = AppColors::textTertiary(b);
    return s;
}

ChatButtonStyle ChatButtonStyle::of(Brightness) {
    ChatButtonStyle s;
    s.fill = AppColors::brandBlue();
    s.hoverFill = themeColor(0x1D4ED8);
    s.text = themeColor(0xFFFFFF);
    return s;
}

AgentCardStyle AgentCardStyle::of(Brightness b) {
    AgentCardStyle s;
    s.fill = AppColors::surface(b);
    s.hoverFill = AppColors::surfaceHover(b);
    s.border = AppColors::borderSubtle(b);
    s.hoverBorder = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 45) : AppColors::borderAccent(b);
    // Builds a one-element shadow list offset 4 down. Dark uses black at 30 % and light a blue
    // tint at 8 %; the other two values are the same in both themes.
    s.hoverShadow = scenarioPaletteDark(b) ? QList<BoxShadow>{{themeColor(0x000000, 30), QPointF(0, 4), 12, 0}}
                                           : QList<BoxShadow>{{themeColor(0x2563EB, 8), QPointF(0, 4), 12, 0}};
    s.tileFill = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 18) : themeColor(0x2563EB, 10);
    s.tileIcon = scenarioPaletteDark(b) ? themeColor(0x60A5FA) : AppColors::brandBlue();
    s.name = AppColors::textPrimary(b);
    s.description = AppColors::textTertiary(b);
    // ChatButtonStyle::of ignores the brightness, so this card and the orchestrator's card get
    // identical button colours.
    s.chat = ChatButtonStyle::of(b);
    return s;
}

OrchestratorCardStyle OrchestratorCardStyle::of(Brightness b) {
    OrchestratorCardStyle s;
    s.fill = AppColors::surface(b);
    s.hoverFill = scenarioPaletteDark(b) ? themeColor(0x1E3A5F) : themeColor(0xEFF6FF);
    s.border = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 35) : themeColor(0x2563EB, 22);
    s.hoverBorder = AppColors::brandBlue();
    // This shadow sits deeper than the agent card's (offset 6 against 4) and is tinted in both
    // themes: 28 % in dark, 16 % in light.
    s.hoverShadow = scenarioPaletteDark(b) ? QList<BoxShadow>{{themeColor(0x2563EB, 28), QPointF(0, 6), 18, 0}}
                                           : QList<BoxShadow>{{themeColor(0x2563EB, 16), QPointF(0, 6), 18, 0}};
    s.accentBar = AppColors::brandBlue();
    s.tileFrom = AppColors::brandBlue();
    s.tileTo = themeColor(0x3B82F6);
    s.tileIcon = themeColor(0xFFFFFF);
    s.name = AppColors::textPrimary(b);
    s.description = AppColors::textSecondary(b);
    s.chat = ChatButtonStyle::of(b);
    return s;
}

StateStyle StateStyle::of(Brightness) {
    StateStyle s;
    s.spinner = AppColors::brandBlue();
    return s;
}

EmptyStateStyle EmptyStateStyle::of(Brightness b) {
    EmptyStateStyle s;
    s.discFill = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 16) : themeColor(0x2563EB, 8);
    s.icon = scenarioPaletteDark(b) ? themeColor(0x60A5FA) : AppColors::brandBlue();
    s.text = AppColors::textTertiary(b);
    return s;
}

DialogStyle DialogStyle::of(Brightness b) {
    DialogStyle s;
    s.dim = themeColor(0x000000, 54);
    s.boxFill = AppColors::surface(b);
    // In light the border has alpha 0, so no outline shows; only dark draws the subtle border.
    s.boxBorder = scenarioPaletteDark(b) ? AppColors::borderSubtle(b) : themeColor(0x000000, 0);
    // Alpha 0, so nothing is added over a page that already dims itself.
    s.clearLayer = themeColor(0x000000, 0);
    s.title = AppColors::textPrimary(b);
    s.text = AppColors::textSecondary(b);
    s.warningIcon = AppColors::amber();
    s.errorIcon = AppColors::red();
    s.plainText = AppColors::textSecondary(b);
    s.plainHoverFill = AppColors::surfaceHover(b);
    s.outlineBorder = scenarioPaletteDark(b) ? themeColor(0x3B82F6, 60) : themeColor(0x2563EB, 50);
    s.outlineText = scenarioPaletteDark(b) ? themeColor(0x93C5FD) : AppColors::brandBlue();
    s.outlineHoverFill = AppColors::primarySoftFill(b);
    s.filledFill = AppColors::brandBlue();
    s.filledHoverFill = themeColor(0x1D4ED8);
    s.filledText = themeColor(0xFFFFFF);
    return s;
}

::ButtonStyle gateButton(GateLook look) {
    ::ButtonStyle s;
    // The sizes are fixed here; only the colours vary with the brightness, through the looks
    // lambda below.
    s.height = 38;
    s.paddingH = 18;
    s.radius = 10;
    s.fontSize = AppFonts::Size::body;
    s.fontWeight = AppFonts::kMedium;
    // Captures look by value and runs each time with the brightness to paint in. For example,
    // GateLook::filled gives the same fill, hover fill and text in dark and light, since
    // DialogStyle sets those three without reading the brightness.
    s.looks = [look](Brightness b) {
        const DialogStyle d = DialogStyle::of(b);
        ButtonLooks looks;
        switch (look) {
            case GateLook::plain:
                // Plain has no fill and no border until hover adds the plain hover fill. The last
                // member is left default in every look.
                looks.normal = {Qt::transparent, Qt::transparent, d.plainText, {}};
                looks.hover = ButtonLook{d.plainHoverFill, Qt::transparent, d.plainText, {}};
                break;
            case GateLook::outlined:
                // Outlined keeps its border in both states and gains the soft primary fill under
                // the pointer.
                looks.normal = {Qt::transparent, d.outlineBorder, d.outlineText, {}};
                looks.hover = ButtonLook{d.outlineHoverFill, d.outlineBorder, d.outlineText, {}};
                break;
            case GateLook::filled:
                looks.normal = {d.filledFill, Qt::transparent, d.filledText, {}};
                looks.hover = ButtonLook{d.filledHoverFill, Qt::transparent, d.filledText, {}};
                break;
        }
        // The switch has no default, so a GateLook value outside the three cases returns
        // default-constructed looks.
        return looks;
    };
    return s;
}

}  // namespace ScenarioPalette
