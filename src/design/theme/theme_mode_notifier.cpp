/*
 * Holds the theme mode, stores it as text under "theme_mode", and turns it into a brightness;
 * ThemeApplier listens to the mode and to the desktop's scheme and re-applies the matching
 * AppTheme. The notifier is a singleton built on first use that loads the stored value in its
 * constructor, so a change emitted then has no listeners yet. setMode emits changed before it
 * writes the setting, and the applier's slot ignores the signal's argument and reads brightness()
 * again.
 */
#include "design/theme/theme_mode_notifier.h"

#include "data/network/settings_store.h"
#include "platform/system_color_scheme.h"

namespace {
const QString kThemeModeNotifierKey = QStringLiteral("theme_mode");
}

// Any value that is not light or dark falls out of the switch to "system", so the text is always
// one of the three words load() recognises.
QString themeModeText(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            return QStringLiteral("light");
        case ThemeMode::dark:
            return QStringLiteral("dark");
        case ThemeMode::system:
            break;
    }
    return QStringLiteral("system");
}

ThemeModeNotifier &ThemeModeNotifier::instance() {
    // Created on the first call and never deleted, so the returned reference stays valid for the
    // whole run.
    static ThemeModeNotifier *notifier = new ThemeModeNotifier();
    return *notifier;
}

ThemeModeNotifier::ThemeModeNotifier() {
    load();
}

void ThemeModeNotifier::load() {
    // A missing key gives an empty string; any text other than "light" or "dark" leaves the mode
    // at system.
    const QString stored = SettingsStore::getString(kThemeModeNotifierKey).value_or(QString());
    ThemeMode mode = ThemeMode::system;
    if (stored == QLatin1String("light"))
        mode = ThemeMode::light;
    else if (stored == QLatin1String("dark"))
        mode = ThemeMode::dark;
    // Emits only on a real change; stored "dark" while already dark does nothing.
    if (mode == mode_) return;
    mode_ = mode;
    Q_EMIT changed(mode_);
}

void ThemeModeNotifier::reloadForTests() {
    // Resetting to system first lets load() see a difference and emit changed when the stored
    // value is light or dark, as it would at start-up.
    mode_ = ThemeMode::system;
    load();
}

void ThemeModeNotifier::setMode(ThemeMode mode) {
    // Unlike load(), the setting is written even when the mode is unchanged.
    const bool different = mode != mode_;
    mode_ = mode;
    if (different) Q_EMIT changed(mode_);
    // Stored as text, the form the start-up read expects.
    SettingsStore::setString(kThemeModeNotifierKey, themeModeText(mode));
}

Brightness ThemeModeNotifier::brightness() const {
    switch (mode_) {
        case ThemeMode::light:
            return Brightness::light;
        case ThemeMode::dark:
            return Brightness::dark;
        case ThemeMode::system:
            break;
    }
    // System mode asks the desktop on every call, so the answer can change while mode_ stays the
    // same.
    return SystemColorScheme::instance().prefersDark() ? Brightness::dark : Brightness::light;
}

ThemeApplier::ThemeApplier(QObject *parent) : QObject(parent) {
    connect(&ThemeModeNotifier::instance(), &ThemeModeNotifier::changed, this, &ThemeApplier::apply);
    connect(&SystemColorScheme::instance(), &SystemColorScheme::changed, this, [this] {
        // In light or dark mode a desktop change cannot alter the brightness, so it is ignored.
        if (ThemeModeNotifier::instance().state() == ThemeMode::system) apply();
    });
    // Applies once at construction, so the application is themed before any change arrives.
    apply();
}

void ThemeApplier::apply() {
    applied_ = ThemeModeNotifier::instance().brightness();
    AppTheme::of(applied_).applyToApplication();
}
