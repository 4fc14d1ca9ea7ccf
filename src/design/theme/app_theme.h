#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

enum class Brightness { light, dark };

// #RRGGBB with an opacity in per cent, rounded the way the design tool rounds it (10 % → alpha 26).
QColor themeColor(quint32 rgb, int opacityPercent = 100);

struct TextStyleSpec {
    qreal size = 14;
    int weight = 400;
};

// One of the two complete visual themes. Screens take most colours from the design tokens; the
// theme gives the standard widgets their defaults through the application palette and one style
// sheet generated from these values.
struct AppTheme {
    Brightness brightness = Brightness::light;

    // Shared by both themes.
    QColor primary = themeColor(0x2563EB);
    QColor onPrimary = themeColor(0xFFFFFF);
    QColor secondary = themeColor(0x3B82F6);
    QColor onSecondary = themeColor(0x000000);
    QColor error = themeColor(0xEF4444);
    QColor onError = themeColor(0xFFFFFF);
    QColor primaryContainer = themeColor(0x2563EB, 10);

    QColor canvas;  // page and canvas background
    QColor surface, onSurface;
    QColor onPrimaryContainer;
    QColor surfaceContainerLow, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor background, onBackground;
    QColor divider;  // also card and input borders
    QColor textMain;
    QColor textSmall;  // small text and input labels
    QColor inputHint;
    QColor inputFill;
    QColor icon;
    QColor textButton;  // text and outlined buttons
    QColor disabledButtonFill, disabledButtonText;
    QColor cardFill, cardShadow;
    int cardElevation = 1;
    QColor barFill;  // app bar and bottom bar
    QColor bottomBarUnselected;
    QColor chipFill;
    QColor popupFill;  // snack bar, pop-up menu, dialog and tooltip
    int dialogElevation = 8;
    QColor dialogShadow;
    QColor dialogBody;

    // Both themes.
    static constexpr int iconSize = 20;
    static inline const TextStyleSpec bodySmall{13, 400}, bodyMedium{14, 400}, bodyLarge{16, 400}, titleSmall{16, 600},
        titleMedium{20, 600}, titleLarge{20, 600}, headlineSmall{24, 600}, headlineMedium{24, 600}, labelLarge{20, 600};
    static constexpr int buttonMinHeight = 44, buttonRadius = 10, inputRadius = 10, cardRadius = 14, chipRadius = 8,
                         snackBarRadius = 10, menuRadius = 10, dialogRadius = 18, tooltipRadius = 8;
    static constexpr int inputPaddingH = 16, inputPaddingV = 12;
    static constexpr qreal inputFocusBorder = 1.5;

    static const AppTheme &light();
    static const AppTheme &dark();
    static const AppTheme &of(Brightness b) { return b == Brightness::dark ? dark() : light(); }

    // The brightness a widget is drawn in: the theme its palette came from.
    static Brightness brightnessOf(const QWidget *context);
    static const AppTheme &of(const QWidget *context) { return of(brightnessOf(context)); }

    QPalette palette() const;
    QString styleSheet() const;
    QFont font() const;  // "PingFang SC" (or its stand-in) at body medium size

    // Makes this theme the application's: palette, style sheet and font.
    void applyToApplication() const;
};
