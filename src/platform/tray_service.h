#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// The tray icon and its menu. Clicks on the icon itself do nothing; menu items report their key.
class TrayService : public QObject {
    Q_OBJECT
public:
    struct MenuItem {
        QString key;  // empty for a separator
        QString label;
        bool enabled = true;
        int id = 0;  // given by register
    };

    explicit TrayService(QObject *parent = nullptr);
    ~TrayService() override;

    // Shows the icon; false for an unreadable icon or where the desktop has no tray now (the icon
    // goes into a tray that comes later). The menu is registered anyway.
    bool setIcon(const QString &path);
    // The icon is in the tray now, the one way back to a hidden window: a tray that went since the
    // icon was shown (its panel ended) takes the icon with it, one that came since takes it in.
    bool isShown() const;
    // Whether the desktop has a tray; asked anew each time.
    std::function<bool()> trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    void setMenu(QList<MenuItem> items);
    const QList<MenuItem> &menu() const { return items_; }
    // What a click on the item with this id does (tests and the platform call it).
    void activate(int id);

    std::function<void(const QString &key)> onMenuItemClick;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    QList<MenuItem> items_;
    int nextId_ = 0;
};

// Closing the main window leaves the app running only with tray residency on and the tray icon
// shown; else the close quits, as it would without residency. Decided at each close: a desktop
// without a tray (or a setting changed since the start) never leaves the app without a window.
class TrayResidency : public QObject {
    Q_OBJECT
public:
    TrayResidency(QWidget *window, std::function<bool()> resident, std::function<bool()> trayShown,
                  QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    std::function<bool()> resident_, trayShown_;
};
