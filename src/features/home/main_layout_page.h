#pragma once

#include <QWidget>

class AppRouter;

// The home shell of a signed-in user (the page of the main-layout route).
class MainLayoutPage : public QWidget {
    Q_OBJECT
public:
    explicit MainLayoutPage(AppRouter &router, QWidget *parent = nullptr);

private:
    AppRouter &router_;
};
