/*
 * Keeps the route stack as entries of a route and a weak page pointer, mirrored onto a
 * QStackedWidget. Each change builds or takes the new page, drops replaced pages from the host,
 * shows the new top and emits changed.
 */
#include "app/router/app_router.h"

#include <QStackedWidget>

AppRouter::AppRouter(QStackedWidget *host, PageFactory factory, QObject *parent)
    : QObject(parent), host_(host), factory_(std::move(factory)) {}

AppRouter::~AppRouter() = default;

void AppRouter::show(const Entry &entry) {
    // A null page, as the factory gives for a page route, is skipped and leaves the previous
    // widget on screen.
    if (!entry.page) return;
    if (host_->indexOf(entry.page) < 0) host_->addWidget(entry.page);
    host_->setCurrentWidget(entry.page);
    entry.page->setFocus();
}

void AppRouter::drop(Entry &entry) {
    if (!entry.page) return;
    host_->removeWidget(entry.page);
    // Later: pages may be in the middle of one of their own slots.
    entry.page->deleteLater();
    entry.page = nullptr;
}

void AppRouter::navigate(const Route &route) {
    entries_.append(Entry{route, factory_(route)});
    show(entries_.last());
    Q_EMIT changed();
}

void AppRouter::replace(const Route &route) {
    // The factory runs before the old top is dropped, so the old page still exists while the new
    // one is built.
    Entry entry{route, factory_(route)};
    if (!entries_.isEmpty()) {
        drop(entries_.last());
        entries_.removeLast();
    }
    entries_.append(entry);
    show(entries_.last());
    Q_EMIT changed();
}

void AppRouter::replaceAll(const Route &route) {
    Entry entry{route, factory_(route)};
    for (Entry &e : entries_) drop(e);
    entries_.clear();
    entries_.append(entry);
    show(entries_.last());
    Q_EMIT changed();
}

void AppRouter::pushPage(QWidget *page) {
    entries_.append(Entry{Route{RouteName::page, {}}, page});
    show(entries_.last());
    Q_EMIT changed();
}

void AppRouter::pop() {
    // The bottom entry is never popped: with one entry or none nothing happens and changed is not
    // emitted.
    if (entries_.size() <= 1) return;
    drop(entries_.last());
    entries_.removeLast();
    show(entries_.last());
    Q_EMIT changed();
}

Route AppRouter::currentRoute() const {
    // An empty stack reads as the splash route.
    return entries_.isEmpty() ? Route::splash() : entries_.last().route;
}

QWidget *AppRouter::currentPage() const {
    return entries_.isEmpty() ? nullptr : entries_.last().page.data();
}

bool AppRouter::isOnStack(RouteName name) const {
    for (const Entry &e : entries_) {
        if (e.route.name == name) return true;
    }
    return false;
}
