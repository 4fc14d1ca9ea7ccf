#pragma once

#include "data/models/login_type.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QStackedWidget;
class QWidget;

struct LoginRouteArgs {
    QString key;
    LoginType loginType = LoginType::passwordOnly;  // the route's own default; every opener passes withSwitch
    QString toString() const {
        return QStringLiteral("LoginRouteArgs{key: %1, loginType: %2}")
            .arg(key.isEmpty() ? QStringLiteral("null") : key)
            .arg(toInt(loginType));
    }
};

enum class RouteName { splash, login, mainLayout, page };

struct Route {
    RouteName name = RouteName::splash;
    LoginRouteArgs login;
    static Route splash() { return {RouteName::splash, {}}; }
    static Route loginWith(LoginType loginType) { return {RouteName::login, {QString(), loginType}}; }
    // The number form the route carries: 1, 3, and any other number (the password form alone).
    static Route loginWith(int loginType) { return loginWith(loginTypeFromInt(loginType)); }
    static Route mainLayout() { return {RouteName::mainLayout, {}}; }
};

// The route stack of the one window. Typed routes are built by the page factory; full pages
// (the legal texts) are pushed as widgets and popped by their back action.
class AppRouter : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(const Route &)>;

    AppRouter(QStackedWidget *host, PageFactory factory, QObject *parent = nullptr);
    ~AppRouter() override;

    void navigate(const Route &route);    // push
    void replace(const Route &route);     // replace the top route
    void replaceAll(const Route &route);  // the new route becomes the only one
    void pushPage(QWidget *page);         // a full page over the current route
    void pop();

    int depth() const { return entries_.size(); }
    Route currentRoute() const;
    QWidget *currentPage() const;
    bool isOnStack(RouteName name) const;
    // The login route is what the user sees now.
    bool isLoginShown() const { return !entries_.isEmpty() && entries_.last().route.name == RouteName::login; }

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        Route route;
        QPointer<QWidget> page;
    };
    void show(const Entry &entry);
    void drop(Entry &entry);

    QStackedWidget *host_;
    PageFactory factory_;
    QList<Entry> entries_;
};
