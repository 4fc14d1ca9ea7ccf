#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "utils/async.h"
#include "utils/logger.h"
#include "utils/resources.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication::setOrganizationName(QStringLiteral("Mirel"));
    QApplication::setApplicationName(QStringLiteral("Mirel"));
    QApplication app(argc, argv);
    initAppResources();
    DioClient::instance().setBaseUrl(AppConfig::apiBaseUrl());
    detach(DioClient::instance().loadToken());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澜策® · 专业投研智能体"));
    window.setMinimumSize(1152, 720);
    window.resize(1540, 860);
    window.show();
    return app.exec();
}
