#include "features/home/main_layout_page.h"

#include "app/router/app_router.h"

#include <QLabel>
#include <QVBoxLayout>

MainLayoutPage::MainLayoutPage(AppRouter &router, QWidget *parent) : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("MainLayoutPage"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("澜策® · 专业投研智能体"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
