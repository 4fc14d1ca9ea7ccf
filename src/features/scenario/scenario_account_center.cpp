#include "features/scenario/scenario_account_center.h"

#include "design/tokens/scenario_palette.h"
#include "design/widgets/toast.h"
#include "design/widgets/window_overlay.h"
#include "features/credit/pages/account_center_page.h"

#include <QPointer>
#include <QResizeEvent>

namespace {

class AccountCenterLayer : public WindowOverlay {
public:
    explicit AccountCenterLayer(QWidget *window) : WindowOverlay(window, ScenarioPalette::dialogOf(window).clearLayer) {
        setObjectName(QStringLiteral("ScenarioAccountCenter"));
        QPointer<AccountCenterLayer> self(this);
        auto *page = new AccountCenterPage(
            [self] {
                if (!self) return;
                self->hide();
                self->deleteLater();
            },
            0, 0, AccountCenterPage::Host::page);
        // The page's own toasts show over it.
        content_ = new ToastProvider(page, this);
        content_->setGeometry(rect());
        present();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        WindowOverlay::resizeEvent(event);
        content_->setGeometry(rect());
    }

private:
    QWidget *content_;
};

}  // namespace

void openScenarioAccountCenter(QWidget *context) {
    if (!context) return;
    auto *layer = new AccountCenterLayer(context->window());
    layer->closeWith(context);
}
