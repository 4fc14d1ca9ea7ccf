#pragma once

#include <QObject>

#ifndef Q_OS_WIN
#include <QDBusVariant>
#endif

// The desktop's light or dark preference, for the "system" theme mode. Windows: the registry value
// AppsUseLightTheme; Linux: the desktop portal's org.freedesktop.appearance color-scheme. Where
// neither can be read the answer is light.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    static SystemColorScheme &instance();

    bool prefersDark() const { return dark_; }
    // Reads the desktop's setting again (also done when the desktop announces a change).
    void refresh();

    // Linux: the portal's color-scheme value (1 prefers dark, 2 prefers light, 0 no preference);
    // other values and a missing portal count as light.
    static bool portalValueMeansDark(uint value) { return value == 1; }

Q_SIGNALS:
    void changed(bool dark);

private:
    SystemColorScheme();
    bool eventFilter(QObject *watched, QEvent *event) override;
    static bool readDesktop();

#ifndef Q_OS_WIN
private Q_SLOTS:
    void onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
#endif

private:
    bool dark_ = false;
};
