#include "layout/overlay_road.h"

#include "layout/adaptive_scaffold.h"
#include "utils/logger.h"

namespace {

AdaptiveScaffold *shellScaffoldOf(QWidget *context) {
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *scaffold = qobject_cast<AdaptiveScaffold *>(w)) return scaffold;
    }
    // A layer over the window is no child of the shell, but lies over it.
    return context->window()->findChild<AdaptiveScaffold *>();
}

}  // namespace

bool OverlayRoad::open(QWidget *context, OverlayRequest request) {
    AdaptiveScaffold *scaffold = context ? shellScaffoldOf(context) : nullptr;
    if (!scaffold) {
        Logger::w(QStringLiteral("MainLayout"),
                  QStringLiteral("no home shell to show %1").arg(QLatin1String(overlayEntry(request.overlay).name)));
        return false;
    }
    scaffold->requestOverlay(std::move(request));
    return true;
}
