#include "design/theme/app_theme.h"

#include "design/tokens/app_fonts.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

QColor themeColor(quint32 rgb, int opacityPercent) {
    QColor c(QRgb(0xFF000000u | rgb));
    c.setAlpha(int(std::lround(opacityPercent / 100.0 * 255.0)));
    return c;
}

namespace {

AppTheme makeLight() {
    AppTheme t;
    t.brightness = Brightness::light;
    t.canvas = themeColor(0xF5F7FA);
    t.surface = themeColor(0xFFFFFF);
    t.onSurface = themeColor(0x262626);
    t.onPrimaryContainer = themeColor(0x1D4ED8);
    t.surfaceContainerLow = themeColor(0xFFFFFF);
    t.surfaceContainerHigh = themeColor(0xEFF1F5);
    t.surfaceContainerHighest = themeColor(0xF8F9FC);
    t.outline = themeColor(0x000000, 18);
    t.outlineVariant = themeColor(0x000000, 12);
    t.background = themeColor(0xFFFFFF);
    t.onBackground = themeColor(0x000000);
    t.divider = themeColor(0x000000, 12);
    t.textMain = themeColor(0x262626);
    t.textSmall = themeColor(0x8C8C8C);
    t.inputHint = themeColor(0xBFBFBF);
    t.inputFill = themeColor(0xF5F7FA);
    t.icon = themeColor(0x595959);
    t.textButton = themeColor(0x1D4ED8);
    t.disabledButtonFill = themeColor(0xEFF1F5);
    t.disabledButtonText = themeColor(0xBFBFBF);
    t.cardFill = themeColor(0xFFFFFF);
    t.cardShadow = themeColor(0x000000, 12);
    t.cardElevation = 1;
    t.barFill = themeColor(0xFFFFFF);
    t.bottomBarUnselected = themeColor(0x8C8C8C);
    t.chipFill = themeColor(0xFFFFFF);
    t.popupFill = themeColor(0xF8F9FC);
    t.dialogElevation = 8;
    t.dialogShadow = themeColor(0x000000, 20);
    t.dialogBody = themeColor(0x595959);
    return t;
}

AppTheme makeDark() {
    AppTheme t;
    t.brightness = Brightness::dark;
    t.canvas = themeColor(0x0F172A);
    t.surface = themeColor(0x1E293B);
    t.onSurface = themeColor(0xE8E8E8);
    t.onPrimaryContainer = themeColor(0x2563EB);
    t.surfaceContainerLow = themeColor(0x1E293B);
    t.surfaceContainerHigh = themeColor(0x334155);
    t.surfaceContainerHighest = themeColor(0x263248);
    t.outline = themeColor(0xFFFFFF, 24);
    t.outlineVariant = themeColor(0xFFFFFF, 16);
    t.background = themeColor(0x121212);
    t.onBackground = themeColor(0xFFFFFF);
    t.divider = themeColor(0xFFFFFF, 16);
    t.textMain = themeColor(0xE8E8E8);
    t.textSmall = themeColor(0x737373);
    t.inputHint = themeColor(0x525252);
    t.inputFill = themeColor(0x1E293B);
    t.icon = themeColor(0xA6A6A6);
    t.textButton = themeColor(0x2563EB);
    t.disabledButtonFill = themeColor(0x334155);
    t.disabledButtonText = themeColor(0x525252);
    t.cardFill = themeColor(0x1E293B);
    t.cardShadow = themeColor(0x000000, 50);
    t.cardElevation = 2;
    t.barFill = themeColor(0x1E293B);
    t.bottomBarUnselected = themeColor(0x737373);
    t.chipFill = themeColor(0x263248);
    t.popupFill = themeColor(0x263248);
    t.dialogElevation = 12;
    t.dialogShadow = themeColor(0x000000, 60);
    t.dialogBody = themeColor(0xA6A6A6);
    return t;
}

QString css(const QColor &c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A translucent colour laid over an opaque one, for palette roles that must be opaque.
QColor over(const QColor &top, const QColor &bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

}  // namespace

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
    const QPalette p = context ? context->palette() : QGuiApplication::palette();
    return p.color(QPalette::Window).lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

QFont AppTheme::font() const {
    return AppFonts::ui(bodyMedium.size, bodyMedium.weight);
}

QPalette AppTheme::palette() const {
    QPalette p;
    const QColor dividerSolid = over(divider, surface);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, canvas);
        p.setColor(g, QPalette::WindowText, textMain);
        p.setColor(g, QPalette::Base, inputFill);
        p.setColor(g, QPalette::AlternateBase, surfaceContainerHigh);
        p.setColor(g, QPalette::Text, textMain);
        p.setColor(g, QPalette::PlaceholderText, inputHint);
        p.setColor(g, QPalette::Button, surface);
        p.setColor(g, QPalette::ButtonText, textButton);
        p.setColor(g, QPalette::BrightText, error);
        p.setColor(g, QPalette::Highlight, primary);
        p.setColor(g, QPalette::HighlightedText, onPrimary);
        p.setColor(g, QPalette::ToolTipBase, popupFill);
        p.setColor(g, QPalette::ToolTipText, textMain);
        p.setColor(g, QPalette::Link, primary);
        p.setColor(g, QPalette::LinkVisited, onPrimaryContainer);
        p.setColor(g, QPalette::Light, surface);
        p.setColor(g, QPalette::Midlight, surfaceContainerHigh);
        p.setColor(g, QPalette::Mid, dividerSolid);
        p.setColor(g, QPalette::Dark, over(outline, surface));
        p.setColor(g, QPalette::Shadow, themeColor(0x000000));
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, inputHint);
    p.setColor(QPalette::Disabled, QPalette::Text, inputHint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledButtonText);
    p.setColor(QPalette::Disabled, QPalette::Button, disabledButtonFill);
    return p;
}

QString AppTheme::styleSheet() const {
    QString s;
    const QString focusPad = QStringLiteral("%1px %2px").arg(inputPaddingV - 1).arg(inputPaddingH - 1);
    // Filled buttons are the default; "variant" picks the text, outlined and chip forms.
    s += QStringLiteral(
             "QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px; min-height: %4px;"
             " padding: 0px 20px; font-size: %5px; font-weight: %6; }\n"
             "QPushButton:disabled { background-color: %7; color: %8; }\n")
             .arg(css(primary), css(onPrimary))
             .arg(buttonRadius)
             .arg(buttonMinHeight)
             .arg(labelLarge.size)
             .arg(labelLarge.weight)
             .arg(css(disabledButtonFill), css(disabledButtonText));
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background-color: transparent; color: %1; min-height: 0px;"
             " padding: 8px 12px; font-size: 14px; font-weight: 500; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %2; }\n"
             "QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1; border: 1px solid #2563EB;"
             " border-radius: %3px; min-height: 0px; padding: 8px 16px; font-size: 14px; font-weight: 500; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %2; border-color: %4; }\n")
             .arg(css(textButton), css(disabledButtonText))
             .arg(buttonRadius)
             .arg(css(divider));
    s += QStringLiteral(
             "QPushButton[variant=\"chip\"] { background-color: %1; color: %2; border: 1px solid %3;"
             " border-radius: %4px; min-height: 0px; padding: 4px 10px; font-size: 13px; font-weight: 500; }\n")
             .arg(css(chipFill), css(textButton), css(themeColor(0x2563EB, 25)))
             .arg(chipRadius);
    s += QStringLiteral(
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
    s += QStringLiteral(
             "QFrame[card=\"true\"] { background-color: %1; border: 1px solid %2; border-radius: %3px; }\n"
             "QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background-color: %2; border: none;"
             " min-height: 1px; max-height: 1px; }\n")
             .arg(css(cardFill), css(divider))
             .arg(cardRadius);
    s += QStringLiteral(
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
    s += QStringLiteral(
             "QToolBar { background-color: %1; border: none; }\n"
             "QLabel[role=\"appBarTitle\"] { font-size: 20px; font-weight: 600; color: %2; }\n"
             "QTabBar::tab { color: %3; font-size: 12px; background-color: transparent; }\n"
             "QTabBar::tab:selected { color: #2563EB; font-weight: 500; }\n"
             "QDialog, QMessageBox { background-color: %4; }\n"
             "QMessageBox QLabel { color: %5; font-size: 14px; }\n"
             "QLabel[role=\"dialogTitle\"] { color: %2; font-size: 20px; font-weight: 600; }\n"
             "QScrollArea { background-color: transparent; border: none; }\n")
             .arg(css(barFill), css(textMain), css(bottomBarUnselected), css(popupFill), css(dialogBody));
    return s;
}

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
