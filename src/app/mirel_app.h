#pragma once

#include "app/router/app_router.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class ThemeApplier;

// The root view: the routed pages on one stack in the app's themes, wrapped once in the update
// bootstrap; after its first frame it registers the handler that sends a 401 to the login page.
class MirelApp : public QWidget {
    Q_OBJECT
public:
    explicit MirelApp(QWidget *parent = nullptr);
    ~MirelApp() override;

    AppRouter &router() { return *router_; }
    // The app router for views that navigate (login, logout, the home shell).
    static AppRouter *appRouter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPage(const Route &route);
    void navigateToLogin();
    // "No server configured", where the user is: a message bar over the splash, a toast in the
    // home shell; the login page shows it in its own error banner.
    void reportNoServer();

    QStackedWidget *stack_;
    AppRouter *router_;
    ThemeApplier *theme_;
    bool handlerRegistered_ = false;
};
