/*
 * Builds the frameless main window around the app's root view and shows it at start-up, keeping
 * its least size within the available area of whichever screen it is on. showMainWindow sets the
 * title and minimum, sizes and centres the window, shows it (maximised on a small screen), then
 * attaches ScreenAreaCap, which reapplies the cap whenever the window changes screen or that
 * screen's available area changes.
 */
#include "app/main_window.h"

#include "app/mirel_app.h"
#include "platform/window_controller.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

MainWindow::MainWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    app_ = new MirelApp(this);
    layout->addWidget(app_);
    new FramelessResizer(this);
}

QSize Startup::minimumSizeWithin(const QSize &available) {
    // For example, an available area of 1280×680 gives 1152×680, while an invalid or empty area
    // falls back to 1152×720 unchanged.
    return available.isValid() && !available.isEmpty() ? kMinimumSize.boundedTo(available) : kMinimumSize;
}

namespace {

void capMinimumSize(QWidget &window) {
    if (const QScreen *screen = window.screen())
        window.setMinimumSize(Startup::minimumSizeWithin(screen->availableGeometry().size()));
    else
        window.setMinimumSize(Startup::kMinimumSize);
}

// The cap follows the window's screen: another screen, or a taskbar that came or went.
class ScreenAreaCap : public QObject {
public:
    explicit ScreenAreaCap(QWidget &window) : QObject(&window), window_(window) {
        if (QWindow *handle = window.windowHandle()) {
            connect(handle, &QWindow::screenChanged, this, &ScreenAreaCap::follow);
            follow(handle->screen());
        }
    }

private:
    void follow(QScreen *screen) {
        // The old screen's area connection goes first, so an earlier screen's changes no longer
        // reset the cap.
        disconnect(area_);
        capMinimumSize(window_);
        if (screen)
            area_ = connect(screen, &QScreen::availableGeometryChanged, this, [this] { capMinimumSize(window_); });
    }

    QWidget &window_;
    QMetaObject::Connection area_;
};

}  // namespace

void Startup::showMainWindow(QWidget &window, const QList<Display> &displays) {
    const bool small = isSmallScreen(displays);
    window.setWindowTitle(kWindowTitle);
    capMinimumSize(window);
    if (!small) window.resize(kNormalSize);
    if (const QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    if (small)
        window.showMaximized();
    else
        window.show();
    new ScreenAreaCap(window);
    window.activateWindow();
}
