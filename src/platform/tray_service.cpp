#include "platform/tray_service.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

TrayService::TrayService(QObject *parent) : QObject(parent), icon_(std::make_unique<QSystemTrayIcon>()) {}

TrayService::~TrayService() = default;

bool TrayService::setIcon(const QString &path) {
    const QIcon icon(path);
    if (icon.isNull()) return false;
    icon_->setIcon(icon);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    icon_->show();
    return true;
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
