#include "features/scenario/scenario_account_center.h"

#include "design/tokens/scenario_palette.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/toast.h"
#include "features/credit/pages/account_center_page.h"

#include <QPointer>

void openScenarioAccountCenter(QWidget *context) {
    if (!context) return;
    // A clear layer over the whole window holding the page, which alone closes it.
    OverlayDialog::Frame f;
    f.dim = fixedColor(ScenarioPalette::dialogOf(context->window()).clearLayer);
    f.placement = OverlayDialog::Placement::fill;
    f.dimTap = OverlayDialog::DimTap::holds;
    f.escapeCloses = false;
    auto *layer = new OverlayDialog(context->window(), f);
    layer->setObjectName(QStringLiteral("ScenarioAccountCenter"));
    QPointer<OverlayDialog> self(layer);
    auto *page = new AccountCenterPage(
        [self] {
            if (!self) return;
            self->hide();
            self->deleteLater();
        },
        0, 0, AccountCenterPage::Host::page);
    // The page's own toasts show over it.
    layer->setContent(new ToastProvider(page));
    layer->open();
    layer->closeWith(context);
}
