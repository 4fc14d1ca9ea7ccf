/*
 * Turns a theme brightness into the colours and button styles of the settings dialog and the MCP
 * manager. Most functions branch on the private dark test and otherwise pass shared AppColors
 * tokens through. The style builders fill only colours and leave their sizes at the header's
 * defaults. They reuse the free tint functions below, so changing one tint reaches every style
 * that uses it. The three ButtonStyle builders set geometry plus a looks callback that the button
 * runs again for each brightness.
 */
#include "design/tokens/settings_palette.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/widget_palette.h"

namespace SettingsPalette {

namespace {
bool settingsPaletteDark(Brightness b) {
    return b == Brightness::dark;
}
}  // namespace

// The enabled flag only fades colours and never changes the shape: the on track drops from 100 to
// 45, and the off track and off thumb take lighter steps. For example, dark and disabled gives an
// off track of white at 10.
SwitchColors switchColors(Brightness b, bool enabled) {
    SwitchColors c;
    c.trackOn = themeColor(0x2563EB, enabled ? 100 : 45);
    c.trackOff =
        settingsPaletteDark(b) ? themeColor(0xFFFFFF, enabled ? 18 : 10) : themeColor(0x000000, enabled ? 14 : 7);
    c.thumbOn = themeColor(0xFFFFFF);
    c.thumbOff =
        settingsPaletteDark(b) ? themeColor(enabled ? 0xCBD5E1 : 0x64748B) : themeColor(enabled ? 0xFFFFFF : 0xF1F5F9);
    c.border = settingsPaletteDark(b) ? themeColor(0xFFFFFF, 12) : themeColor(0x000000, 10);
    return c;
}

QColor tileFill(Brightness b) {
    return themeColor(0x2563EB, settingsPaletteDark(b) ? 20 : 10);
}
QColor greenTint(Brightness b) {
    return themeColor(0x22C55E, settingsPaletteDark(b) ? 20 : 12);
}
QColor blueTint(Brightness b) {
    return themeColor(0x2563EB, settingsPaletteDark(b) ? 16 : 8);
}
QColor sectionFill(Brightness b) {
    return settingsPaletteDark(b) ? themeColor(0xFFFFFF, 4) : themeColor(0x0F172A, 3);
}
QColor avatarDisc(Brightness b) {
    return settingsPaletteDark(b) ? themeColor(0x334155) : themeColor(0xDBE4F3);
}
SectionStyle SectionStyle::of(Brightness b) {
    // Border and divider are read from the same token, so the box edge and the lines between its
    // rows always match.
    return {.fill = sectionFill(b), .border = AppColors::borderSubtle(b), .divider = AppColors::borderSubtle(b)};
}
AvatarStyle AvatarStyle::of(Brightness b) {
    return {.disc = avatarDisc(b), .initial = AppColors::brandBlue()};
}
// Every colour comes from a shared token or one of the tints above, and the row's many sizes stay
// at their header values.
McpRowStyle McpRowStyle::of(Brightness b) {
    McpRowStyle s;
    s.card = AppColors::surfaceElevated(b);
    s.border = AppColors::borderSubtle(b);
    s.tile = tileFill(b);
    s.tileGlyph = AppColors::brandBlue();
    s.name = AppColors::textPrimary(b);
    s.description = AppColors::textTertiary(b);
    s.badgeFill = greenTint(b);
    s.badgeText = AppColors::green();
    s.helpFill = blueTint(b);
    s.helpGlyph = AppColors::brandBlue();
    s.keyText = AppColors::brandBlue();
    return s;
}
McpLinkBoxStyle McpLinkBoxStyle::of(Brightness b) {
    return {.fill = blueTint(b)};
}
// Takes no brightness, so the notice is the same dark label with white text in both themes.
BottomNoticeStyle BottomNoticeStyle::of() {
    return {.fill = noticeFill(), .text = noticeText()};
}
QColor onAccent() {
    return themeColor(0xFFFFFF);
}
QColor modalFill(Brightness b) {
    return settingsPaletteDark(b) ? themeColor(0x1E293B) : themeColor(0xFFFFFF);
}
QColor noticeFill() {
    return themeColor(0x323232);
}
QColor noticeText() {
    return themeColor(0xFFFFFF);
}
QColor dimLayer() {
    return themeColor(0x000000, 54);
}

::ButtonStyle linkText() {
    ::ButtonStyle s;
    s.height = 22;
    s.paddingH = 1;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    s.underline = true;
    s.elide = Qt::ElideMiddle;
    s.align = Qt::AlignLeft;
    s.sizing = ButtonSizing::preferred;
    s.minimumWidth = 40;
    // Only the normal text colour is set, and the brightness argument is ignored, so the link is
    // the same colour in both themes while the other states keep their ButtonLooks defaults.
    s.looks = [](Brightness) {
        ButtonLooks looks;
        looks.normal.text = AppColors::brandBlue();
        return looks;
    };
    return s;
}

::ButtonStyle agreementRow(const QString &glyph) {
    ::ButtonStyle s;
    s.height = 48;
    s.paddingH = 16;
    s.fontSize = AppFonts::Size::compact;
    s.fontWeight = AppFonts::kMedium;
    s.glyph = glyph;
    s.trailingGlyph = AppIcons::named(0xe5cc);  // chevron_right
    s.iconSize = 18;
    s.iconGap = 10;
    s.align = Qt::AlignLeft;
    s.sizing = ButtonSizing::preferred;
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        // The normal fill and border are transparent. Hover copies normal and then changes only
        // its fill, so the text and glyph colours stay the same under the pointer.
        looks.normal = {Qt::transparent, Qt::transparent, AppColors::textPrimary(b), AppColors::textSecondary(b),
                        AppColors::textTertiary(b)};
        looks.hover = looks.normal;
        looks.hover->fill = AppColors::surfaceHover(b);
        return looks;
    };
    return s;
}

::ButtonStyle checkUpdateButton() {
    ::ButtonStyle s;
    s.width = 64;
    s.height = 22;
    s.fontSize = AppFonts::Size::caption;
    s.fontWeight = AppFonts::kMedium;
    s.sizing = ButtonSizing::pinned;
    s.looks = [](Brightness b) {
        ButtonLooks looks;
        // Borrows the info box's link colour, so this button follows any change to that token.
        looks.normal.text = WidgetPalette::InfoBoxStyle::of(b).link;
        return looks;
    };
    return s;
}

}  // namespace SettingsPalette
