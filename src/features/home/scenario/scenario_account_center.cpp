/*
 * Opens the scenario tab's account-centre placeholder as a full-window overlay that holds a
 * PlaceholderOverlayPage on its first tab. The page's close action hides the overlay and schedules
 * it for deletion.
 */
#include "features/home/scenario/scenario_account_center.h"

#include "design/tokens/scenario_palette.h"
#include "design/widgets/window_overlay.h"
#include "features/home/shell_placeholders.h"

#include <QPointer>
#include <QResizeEvent>

namespace {

class AccountCenterLayer : public WindowOverlay {
public:
    explicit AccountCenterLayer(QWidget *window) : WindowOverlay(window, ScenarioPalette::dialogOf(window).clearLayer) {
        setObjectName(QStringLiteral("ScenarioAccountCenter"));
        // The guard makes a close that arrives after the layer is gone do nothing.
        QPointer<AccountCenterLayer> self(this);
        page_ = new PlaceholderOverlayPage(
            QStringLiteral("账户中心"),
            [self] {
                if (!self) return;
                self->hide();
                self->deleteLater();
            },
            this, 0);
        // The page is sized to the layer here and on every resize, so it always covers the whole
        // layer.
        page_->setGeometry(rect());
        present();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        WindowOverlay::resizeEvent(event);
        page_->setGeometry(rect());
    }

private:
    QWidget *page_;
};

}  // namespace

void openAccountCenterPlaceholder(QWidget *context) {
    if (!context) return;
    // No pointer is kept. The layer ends its own life through the close action.
    new AccountCenterLayer(context->window());
}
