#pragma once

#include <QApplication>
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// Pieces of the process start-up that are worth testing on their own.
namespace Startup {

inline const QString kAppId = QStringLiteral("com.mirel.app");
inline const QString kWindowTitle = QStringLiteral("澜策® · 专业投研智能体");
QString mutexName();  // "Global\<app id>_<window title>"

struct Display {
    QSizeF physicalSize;
    qreal devicePixelRatio = 1.0;
};
// The first known display's logical size (1920 × 1080 when none is known) is small when it is
// narrower than 1600 or lower than 900.
bool isSmallScreen(const QList<Display> &displays);
QList<Display> currentDisplays();

struct BrandIcons {
    std::optional<QString> png, ico;
    // The window and tray icon: the .ico, else the .png.
    std::optional<QString> preferred() const { return ico ? ico : png; }
};
// Copies tp.ico and tp.png from the resources beside the executable (an existing file is kept).
BrandIcons extractBrandIcons(const QString &folder);

// Runs `then` once, after `window` has painted its first frame and that frame has gone out: what
// the first screen does not need waits for it. Nothing runs when the window goes first.
void afterFirstFrame(QWidget *window, std::function<void()> then);

// What the process sets before its application object exists: the names behind the
// application-support directory, and the graphics API the web view's Qt Quick widget needs. (The
// web engine's shared OpenGL context is made when the web library is first loaded:
// platform/web_module.cpp.)
void prepareProcess();
// What the process sets up once its application object exists: the resources, the report cards of
// chat answers, the log of Qt's own reports and the Chinese locale. The client and every suite
// start through these two.
void setUpApplication(QApplication &app);

// Routes Qt's own error reports to the log; returns the handler it replaced.
QtMessageHandler installMessageHandler();

// The whole client runs in zh_CN: the default locale, and Qt's own translations (context menus of
// text fields, standard dialogs), looked for beside the executable and then in Qt's folder.
// Returns how many translation catalogues were loaded.
int installChineseLocale(QCoreApplication &app);

}  // namespace Startup

// The application object: whatever an event handler throws is logged as "Uncaught" and the app
// keeps running.
class MirelApplication : public QApplication {
public:
    MirelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
