#pragma once

#include <QWidget>

class AppRouter;

// The sign-in screen: user name, password and captcha, or WeChat in an embedded browser.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    LoginPage(int loginType, AppRouter &router, QWidget *parent = nullptr);
    int loginType() const { return loginType_; }

private:
    int loginType_;
    AppRouter &router_;
};
