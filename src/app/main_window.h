#pragma once

#include "app/startup.h"

#include <QSize>
#include <QWidget>

class MirelApp;

// The one frameless window; the routed pages draw their own title bars. The client and the suites
// that drive the whole window build it here.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    MirelApp *app() const { return app_; }

private:
    MirelApp *app_;
};

namespace Startup {

inline constexpr QSize kMinimumSize{1152, 720};
inline constexpr QSize kNormalSize{1540, 860};

// The least size the window keeps, within the screen's available area: a window that may not be
// smaller than the area cannot be maximised onto it and hangs under the taskbar.
QSize minimumSizeWithin(const QSize &available);

// 4–8: the title, the least size (kept within its screen's available area as the area changes),
// the normal size unless the screen is small, centred in the available area; then maximised on a
// small screen, shown and activated.
void showMainWindow(QWidget &window, const QList<Display> &displays);

}  // namespace Startup
