/*
 * Builds a light and a dark set of theme colours and turns either one into the application's font,
 * palette and Qt style sheet. light() and dark() each build their theme once and return that same
 * object. Colours are QColor values with alpha: css writes opaque ones as #rrggbb and translucent
 * ones as rgba(), and over flattens a translucent colour onto the surface where a palette role
 * needs an opaque one. applyToApplication installs the Fusion style once per process, then sets
 * font, palette and style sheet from the theme it is called on. brightnessOf reads the lightness
 * of a palette's Window colour to tell which theme it came from.
 */
#include "design/theme/app_theme.h"

#include "design/tokens/app_fonts.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

// The 24-bit colour is made opaque, then alpha is set from the percentage, rounded: 18 gives
// round(0.18 × 255) = round(45.9) = 46.
QColor themeColor(quint32 rgb, int opacityPercent) {
    QColor colour(QRgb(0xFF000000u | rgb));
    colour.setAlpha(int(std::lround(opacityPercent / 100.0 * 255.0)));
    return colour;
}

namespace {

// Fields not assigned here, such as primary, onPrimary, error, the radii and the text styles, keep
// the values from the AppTheme declaration and are the same in both themes.
AppTheme makeLight() {
    AppTheme theme;
    theme.brightness = Brightness::light;
    theme.canvas = themeColor(0xF5F7FA);
    theme.surface = themeColor(0xFFFFFF);
    theme.onSurface = themeColor(0x262626);
    theme.onPrimaryContainer = themeColor(0x1D4ED8);
    theme.surfaceContainerLow = themeColor(0xFFFFFF);
    theme.surfaceContainerHigh = themeColor(0xEFF1F5);
    theme.surfaceContainerHighest = themeColor(0xF8F9FC);
    theme.outline = themeColor(0x000000, 18);
    theme.outlineVariant = themeColor(0x000000, 12);
    theme.background = themeColor(0xFFFFFF);
    theme.onBackground = themeColor(0x000000);
    theme.divider = themeColor(0x000000, 12);
    theme.textMain = themeColor(0x262626);
    theme.textSmall = themeColor(0x8C8C8C);
    theme.inputHint = themeColor(0xBFBFBF);
    theme.inputFill = themeColor(0xF5F7FA);
    theme.icon = themeColor(0x595959);
    theme.textButton = themeColor(0x1D4ED8);
    theme.disabledButtonFill = themeColor(0xEFF1F5);
    theme.disabledButtonText = themeColor(0xBFBFBF);
    theme.cardFill = themeColor(0xFFFFFF);
    theme.cardShadow = themeColor(0x000000, 12);
    theme.cardElevation = 1;
    theme.barFill = themeColor(0xFFFFFF);
    theme.bottomBarUnselected = themeColor(0x8C8C8C);
    theme.chipFill = themeColor(0xFFFFFF);
    theme.popupFill = themeColor(0xF8F9FC);
    theme.dialogElevation = 8;
    theme.dialogShadow = themeColor(0x000000, 20);
    theme.dialogBody = themeColor(0x595959);
    return theme;
}

// Assigns the same fields as makeLight. A field added to only one of the two functions keeps its
// declared default in the other theme.
AppTheme makeDark() {
    AppTheme theme;
    theme.brightness = Brightness::dark;
    theme.canvas = themeColor(0x0F172A);
    theme.surface = themeColor(0x1E293B);
    theme.onSurface = themeColor(0xE8E8E8);
    theme.onPrimaryContainer = themeColor(0x2563EB);
    theme.surfaceContainerLow = themeColor(0x1E293B);
    theme.surfaceContainerHigh = themeColor(0x334155);
    theme.surfaceContainerHighest = themeColor(0x263248);
    theme.outline = themeColor(0xFFFFFF, 24);
    theme.outlineVariant = themeColor(0xFFFFFF, 16);
    theme.background = themeColor(0x121212);
    theme.onBackground = themeColor(0xFFFFFF);
    theme.divider = themeColor(0xFFFFFF, 16);
    theme.textMain = themeColor(0xE8E8E8);
    theme.textSmall = themeColor(0x737373);
    theme.inputHint = themeColor(0x525252);
    theme.inputFill = themeColor(0x1E293B);
    theme.icon = themeColor(0xA6A6A6);
    theme.textButton = themeColor(0x2563EB);
    theme.disabledButtonFill = themeColor(0x334155);
    theme.disabledButtonText = themeColor(0x525252);
    theme.cardFill = themeColor(0x1E293B);
    theme.cardShadow = themeColor(0x000000, 50);
    theme.cardElevation = 2;
    theme.barFill = themeColor(0x1E293B);
    theme.bottomBarUnselected = themeColor(0x737373);
    theme.chipFill = themeColor(0x263248);
    theme.popupFill = themeColor(0x263248);
    theme.dialogElevation = 12;
    theme.dialogShadow = themeColor(0x000000, 60);
    theme.dialogBody = themeColor(0xA6A6A6);
    return theme;
}

// Opaque colours become #rrggbb. Others are written with alpha as an integer from 0 to 255:
// themeColor(0x000000, 12) has alpha round(30.6) = 31 and prints "rgba(0,0,0,31)".
QString css(const QColor &c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A translucent colour laid over an opaque one, for palette roles that must be opaque.
QColor over(const QColor &top, const QColor &bottom) {
    // Standard alpha blending per channel; bottom's own alpha is ignored and the result is opaque.
    // A divider of 12% black (alpha 31/255 ≈ 0.122) over white gives 0.878 × 255 ≈ 224 per
    // channel, which is #e0e0e0.
    const qreal alpha = top.alphaF();
    return QColor::fromRgbF(top.redF() * alpha + bottom.redF() * (1 - alpha),
                            top.greenF() * alpha + bottom.greenF() * (1 - alpha),
                            top.blueF() * alpha + bottom.blueF() * (1 - alpha));
}

}  // namespace

// Built on the first call; the returned reference stays valid for the whole process.
const AppTheme &AppTheme::light() {
    static const AppTheme theme = makeLight();
    return theme;
}

const AppTheme &AppTheme::dark() {
    static const AppTheme theme = makeDark();
    return theme;
}

Brightness AppTheme::brightnessOf(const QWidget *context) {
    // The canvas colour is what the palette was built from: dark canvas, dark theme.
    const QPalette palette = context ? context->palette() : QGuiApplication::palette();
    // Lightness is (max + min) / 2 of the channels. The light canvas F5F7FA comes to about 0.97,
    // so light; the dark canvas 0F172A to (42 + 15) / 2 / 255 ≈ 0.11, so dark. A null context
    // reads the application palette.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

// The application-wide default font uses the bodyMedium size and weight.
QFont AppTheme::font() const {
    return AppFonts::ui(bodyMedium.size, bodyMedium.weight);
}

// Each colour group gets the same roles, then Disabled text and button roles are overridden. Mid
// and Dark are filled with divider and outline flattened onto surface, since those roles are given
// opaque colours.
QPalette AppTheme::palette() const {
    QPalette palette;
    const QColor dividerSolid = over(divider, surface);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, canvas);
        palette.setColor(group, QPalette::WindowText, textMain);
        palette.setColor(group, QPalette::Base, inputFill);
        palette.setColor(group, QPalette::AlternateBase, surfaceContainerHigh);
        palette.setColor(group, QPalette::Text, textMain);
        palette.setColor(group, QPalette::PlaceholderText, inputHint);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::ButtonText, textButton);
        palette.setColor(group, QPalette::BrightText, error);
        palette.setColor(group, QPalette::Highlight, primary);
        palette.setColor(group, QPalette::HighlightedText, onPrimary);
        palette.setColor(group, QPalette::ToolTipBase, popupFill);
        palette.setColor(group, QPalette::ToolTipText, textMain);
        palette.setColor(group, QPalette::Link, primary);
        palette.setColor(group, QPalette::LinkVisited, onPrimaryContainer);
        palette.setColor(group, QPalette::Light, surface);
        palette.setColor(group, QPalette::Midlight, surfaceContainerHigh);
        palette.setColor(group, QPalette::Mid, dividerSolid);
        palette.setColor(group, QPalette::Dark, over(outline, surface));
        palette.setColor(group, QPalette::Shadow, themeColor(0x000000));
    }
    // These come after the loop so they replace its values for the Disabled group only.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, inputHint);
    palette.setColor(QPalette::Disabled, QPalette::Text, inputHint);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledButtonText);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledButtonFill);
    return palette;
}

// Each section's chained .arg calls fill the lowest remaining %n placeholders first. A
// multi-argument .arg fills several in order, so the order of the values must follow the
// placeholder numbering. A value that itself contained "%n" would be filled by a later call.
QString AppTheme::styleSheet() const {
    QString text;
    // The focused border is 2px instead of 1px, so each padding shrinks by 1px to keep the text
    // still. With a vertical padding of 10, this gives "9px …".
    const QString focusPad = QStringLiteral("%1px %2px").arg(inputPaddingV - 1).arg(inputPaddingH - 1);
    // Filled buttons are the default; "variant" picks the text, outlined and chip forms.
    text += QStringLiteral(
                "QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px; min-height: %4px;"
                " padding: 0px 20px; font-size: %5px; font-weight: %6; }\n"
                "QPushButton:disabled { background-color: %7; color: %8; }\n")
                .arg(css(primary), css(onPrimary))
                .arg(buttonRadius)
                .arg(buttonMinHeight)
                .arg(labelLarge.size)
                .arg(labelLarge.weight)
                .arg(css(disabledButtonFill), css(disabledButtonText));
    // %1 and %2 appear in both rules, so text and outlined buttons share one colour and one
    // disabled colour. The outline border is a fixed blue rather than a theme colour, and a
    // disabled outline takes the divider colour.
    text +=
        QStringLiteral(
            "QPushButton[variant=\"text\"] { background-color: transparent; color: %1; min-height: 0px;"
            " padding: 8px 12px; font-size: 14px; font-weight: 500; }\n"
            "QPushButton[variant=\"text\"]:disabled { color: %2; }\n"
            "QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1; border: 1px solid #2563EB;"
            " border-radius: %3px; min-height: 0px; padding: 8px 16px; font-size: 14px; font-weight: 500; }\n"
            "QPushButton[variant=\"outlined\"]:disabled { color: %2; border-color: %4; }\n")
            .arg(css(textButton), css(disabledButtonText))
            .arg(buttonRadius)
            .arg(css(divider));
    // The chip border is the same fixed blue at 25% opacity.
    text += QStringLiteral(
                "QPushButton[variant=\"chip\"] { background-color: %1; color: %2; border: 1px solid %3;"
                " border-radius: %4px; min-height: 0px; padding: 4px 10px; font-size: 13px; font-weight: 500; }\n")
                .arg(css(chipFill), css(textButton), css(themeColor(0x2563EB, 25)))
                .arg(chipRadius);
    // %9 is the reduced focus padding built above. Qt applies property selectors such as
    // [error="true"] when a widget is polished, so a widget whose property changes at run time
    // needs re-polishing to show the red border.
    text += QStringLiteral(
                "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox { background-color: %1;"
                " color: %2; border: 1px solid %3; border-radius: %4px; padding: %5px %6px; font-size: 14px;"
                " selection-background-color: %7; selection-color: %8; }\n"
                "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,"
                " QComboBox:focus { border: 2px solid #2563EB; padding: %9; }\n"
                "QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"] {"
                " border: 1px solid #EF4444; }\n")
                .arg(css(inputFill), css(textMain), css(divider))
                .arg(inputRadius)
                .arg(inputPaddingV)
                .arg(inputPaddingH)
                .arg(css(primary), css(onPrimary), focusPad);
    // Frames marked card="true" get the card look. frameShape 4 and 5 are QFrame::HLine and VLine,
    // drawn here as 1px bars in the divider colour.
    text += QStringLiteral(
                "QFrame[card=\"true\"] { background-color: %1; border: 1px solid %2; border-radius: %3px; }\n"
                "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background-color: %2; border: none;"
                " min-height: 1px; max-height: 1px; }\n")
                .arg(css(cardFill), css(divider))
                .arg(cardRadius);
    // Menus and tooltips share the popup fill, text and divider colours; only their corner radius
    // differs.
    text += QStringLiteral(
                "QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 6px;"
                " font-size: 14px; }\n"
                "QMenu::item { padding: 8px 16px; border-radius: 6px; background-color: transparent; }\n"
                "QMenu::item:selected { background-color: %5; }\n"
                "QMenu::separator { height: 1px; background-color: %3; margin: 4px 8px; }\n"
                "QToolTip { background-color: %1; color: %2; border: 1px solid %3; border-radius: %6px;"
                " padding: 6px 8px; font-size: 13px; }\n")
                .arg(css(popupFill), css(textMain), css(divider))
                .arg(menuRadius)
                .arg(css(surfaceContainerHigh))
                .arg(tooltipRadius);
    text += QStringLiteral(
                "QToolBar { background-color: %1; border: none; }\n"
                "QLabel[role=\"appBarTitle\"] { font-size: 20px; font-weight: 600; color: %2; }\n"
                "QTabBar::tab { color: %3; font-size: 12px; background-color: transparent; }\n"
                "QTabBar::tab:selected { color: #2563EB; font-weight: 500; }\n"
                "QDialog, QMessageBox { background-color: %4; }\n"
                "QMessageBox QLabel { color: %5; font-size: 14px; }\n"
                "QLabel[role=\"dialogTitle\"] { color: %2; font-size: 20px; font-weight: 600; }\n"
                "QScrollArea { background-color: transparent; border: none; }\n")
                .arg(css(barFill), css(textMain), css(bottomBarUnselected), css(popupFill), css(dialogBody));
    return text;
}

// Does nothing unless the application object is a QApplication. Fusion is installed only on the
// first call; if it cannot be created, the platform style stays. Later calls, for example with the
// other theme, only replace font, palette and style sheet.
void AppTheme::applyToApplication() const {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return;
    // One base style everywhere so both platforms draw the standard widgets alike.
    static const bool styled = [] {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
        return true;
    }();
    Q_UNUSED(styled);
    QApplication::setFont(font());
    QApplication::setPalette(palette());
    app->setStyleSheet(styleSheet());
}
