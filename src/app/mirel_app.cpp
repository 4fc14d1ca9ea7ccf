/*
 * Hosts the routed pages on one stack, builds each route's page, and links the shared network
 * client to the router: it answers whether login is shown, reports a missing server where the user
 * is, and, after the first show, sends unauthorized replies to the login page. A static weak
 * pointer holds the latest instance so appRouter can reach its router from anywhere, and reads
 * null once that instance is destroyed.
 */
#include "app/mirel_app.h"

#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/widgets/message_bar.h"
#include "design/widgets/toast.h"
#include "features/auth/login_page.h"
#include "features/home/main_layout_page.h"
#include "features/splash/splash_page.h"
#include "guide/guide_sdk_binding_provider.h"
#include "update/update_bootstrap.h"
#include "utils/logger.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPointer<MirelApp> &current() {
    static QPointer<MirelApp> app;
    return app;
}
}  // namespace

MirelApp::MirelApp(QWidget *parent) : QWidget(parent), stack_(new QStackedWidget), theme_(new ThemeApplier(this)) {
    current() = this;
    router_ = new AppRouter(
        stack_, [this](const Route &route) { return buildPage(route); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new UpdateBootstrap(stack_, this));
    // The router is captured as a QPointer, so the callback answers false rather than touching a
    // deleted router; the destructor also clears it.
    DioClient::instance().isLoginShown = [router = QPointer<AppRouter>(router_)] {
        return router && router->isLoginShown();
    };
    connect(&DioClient::instance(), &DioClient::baseUrlMissing, this, &MirelApp::reportNoServer);
    router_->replaceAll(Route::splash());
}

MirelApp::~MirelApp() {
    DioClient::instance().onUnauthorized = nullptr;
    DioClient::instance().isLoginShown = nullptr;
}

AppRouter *MirelApp::appRouter() {
    return current() ? &current()->router() : nullptr;
}

QWidget *MirelApp::buildPage(const Route &route) {
    QWidget *page = nullptr;
    switch (route.name) {
        case RouteName::splash:
            page = new SplashPage(*router_);
            break;
        case RouteName::login:
            page = new LoginPage(route.login.loginType, *router_);
            break;
        case RouteName::mainLayout:
            page = new MainLayoutPage(*router_);
            break;
        case RouteName::page:
            // Full pages come through pushPage, so a page route builds nothing here; the router
            // then shows no widget for it.
            return nullptr;
    }
    // Every built page is wrapped in the guide binding provider, and the router holds that wrapper
    // as the page.
    return new GuideSdkBindingProvider(page);
}

void MirelApp::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Hiding and showing again must not register the handler a second time.
    if (handlerRegistered_) return;
    handlerRegistered_ = true;
    // After the first frame, as the route pages expect.
    QTimer::singleShot(0, this, [self = QPointer<MirelApp>(this)] {
        // The weak self, checked both when the timer fires and when the handler runs, keeps a
        // handler that outlives this view from calling into it.
        if (self)
            DioClient::instance().onUnauthorized = [self] {
                if (self) self->navigateToLogin();
            };
    });
}

void MirelApp::reportNoServer() {
    switch (router_->currentRoute().name) {
        case RouteName::splash:
            if (QWidget *page = router_->currentPage()) MessageBar::show(page, AppConfig::noServerMessage());
            break;
        case RouteName::mainLayout:
            ToastNotifier::instance().show(AppConfig::noServerMessage(), ToastType::error);
            break;
        case RouteName::login:
        case RouteName::page:
            break;
    }
}

void MirelApp::navigateToLogin() {
    Logger::w(QStringLiteral("App"), QStringLiteral("onUnauthorized triggered, navigating to login"));
    // The whole stack goes: the shell and its timers end with it.
    router_->replaceAll(Route::loginWith(LoginType::withSwitch));
}
