#pragma once

#include "design/theme/app_theme.h"

#include <QObject>
#include <QString>

enum class ThemeMode { system, light, dark };

QString themeModeText(ThemeMode mode);  // "system", "light", "dark"

// The user's choice of theme (or the desktop's), behind the app-wide theme-mode provider. It starts
// at system and reads the stored "theme_mode" the moment it is first used.
class ThemeModeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeModeNotifier &instance();

    ThemeMode state() const { return mode_; }
    // Sets the state, then stores "system", "light" or "dark" under "theme_mode".
    void setMode(ThemeMode mode);
    void setDark(bool dark) { setMode(dark ? ThemeMode::dark : ThemeMode::light); }

    // The brightness the mode stands for now: system follows the desktop's colour scheme.
    Brightness brightness() const;

    // Tests: read the stored value again, as at start-up.
    void reloadForTests();

Q_SIGNALS:
    void changed(ThemeMode mode);

private:
    ThemeModeNotifier();
    void load();

    ThemeMode mode_ = ThemeMode::system;
};

// Keeps the application's palette and style sheet on the theme that the mode and the desktop
// select; the root app starts it once.
class ThemeApplier : public QObject {
    Q_OBJECT
public:
    explicit ThemeApplier(QObject *parent = nullptr);
    Brightness applied() const { return applied_; }

private:
    void apply();
    Brightness applied_ = Brightness::light;
};
