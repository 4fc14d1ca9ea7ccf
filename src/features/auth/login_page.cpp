#include "features/auth/login_page.h"

#include "app/router/app_router.h"

LoginPage::LoginPage(int loginType, AppRouter &router, QWidget *parent)
    : QWidget(parent), loginType_(loginType), router_(router) {
    setObjectName(QStringLiteral("LoginPage"));
}
