#include "platform/tray_service.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TrayService::TrayService(QObject *parent) : QObject(parent), icon_(std::make_unique<QSystemTrayIcon>()) {}

TrayService::~TrayService() = default;

bool TrayService::setIcon(const QString &path) {
    const QIcon icon(path);
    if (icon.isNull()) return false;
    icon_->setIcon(icon);
    // Shown also while the desktop has no tray: Qt docks a shown icon into a tray that comes later
    // (a panel that starts after the client, or starts again).
    icon_->show();
    return trayAvailable();
}

bool TrayService::isShown() const {
    return icon_->isVisible() && trayAvailable();
}

void TrayService::setMenu(QList<MenuItem> items) {
    menu_ = std::make_unique<QMenu>();
    for (MenuItem &item : items) {
        item.id = ++nextId_;
        if (item.key.isEmpty()) {
            menu_->addSeparator();
            continue;
        }
        QAction *action = menu_->addAction(item.label);
        action->setEnabled(item.enabled);
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { activate(id); });
    }
    items_ = std::move(items);
    icon_->setContextMenu(menu_.get());
}

void TrayService::activate(int id) {
    for (const MenuItem &item : std::as_const(items_)) {
        if (item.id == id && !item.key.isEmpty()) {
            if (onMenuItemClick) onMenuItemClick(item.key);
            return;
        }
    }
}

TrayResidency::TrayResidency(QWidget *window, std::function<bool()> resident, std::function<bool()> trayShown,
                             QObject *parent)
    : QObject(parent), window_(window), resident_(std::move(resident)), trayShown_(std::move(trayShown)) {
    window_->installEventFilter(this);
}

bool TrayResidency::eventFilter(QObject *watched, QEvent *event) {
    // Before the close is carried out, so the last-window rule already reads the answer.
    if (watched == window_ && event->type() == QEvent::Close)
        QGuiApplication::setQuitOnLastWindowClosed(!(resident_() && trayShown_()));
    return false;
}
