#include "layout/overlay_layer.h"

#include "design/tokens/shell_palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {

// A full-area view that paints one colour and calls back on a press anywhere in it.
class TapArea : public QWidget {
public:
    TapArea(QColor fill, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), fill_(fill), onTap_(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        if (fill_.alpha() == 0) return;
        QPainter painter(this);
        painter.fillRect(rect(), fill_);
    }
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        if (onTap_) onTap_();
    }

private:
    QColor fill_;
    std::function<void()> onTap_;
};

void overlayLayerIgnoreLink(const QString &) {}

std::function<void()> overlayLayerCloser(const ScaffoldActions &actions, Overlay overlay) {
    return [close = actions.closeOverlay, overlay] {
        if (close) close(overlay);
    };
}

}  // namespace

// ---- OverlayPages ----

OverlayPages::OverlayPages(const ScaffoldParts &parts, const ScaffoldActions &actions, QWidget *keeper,
                           int accountCenterTab)
    : QObject(keeper), parts_(parts), accountCenterTab_(accountCenterTab) {
    const auto make = [keeper](const OverlayFactory &factory, std::function<void()> onClose) -> QWidget * {
        if (!factory) return nullptr;
        QWidget *widget = factory(keeper, std::move(onClose));
        if (widget) widget->hide();
        return widget;
    };
    if (parts_.accountCenter) {
        accountCenter_ =
            parts_.accountCenter(keeper, accountCenterTab, overlayLayerCloser(actions, Overlay::accountCenter));
        if (accountCenter_) accountCenter_->hide();
    }
    mcp_ = make(parts_.mcpManage, overlayLayerCloser(actions, Overlay::mcpManage));
    channel_ = make(parts_.channelBind, overlayLayerCloser(actions, Overlay::channelBind));
    settings_ = make(parts_.settings, overlayLayerCloser(actions, Overlay::settings));
    about_ = make(parts_.about, overlayLayerCloser(actions, Overlay::about));
}

QList<QWidget *> OverlayPages::widgets() const {
    QList<QWidget *> out;
    for (QWidget *w : {accountCenter_.data(), mcp_.data(), channel_.data(), settings_.data(), about_.data()}) {
        if (w) out << w;
    }
    return out;
}

void OverlayPages::attach(QWidget *host) {
    for (QWidget *w : widgets()) {
        if (w->parentWidget() == host) continue;
        w->hide();
        w->setParent(host);
    }
}

void OverlayPages::apply(const OverlayFlags &flags, int accountCenterTab) {
    if (accountCenterTab != accountCenterTab_) {
        accountCenterTab_ = accountCenterTab;
        if (accountCenter_ && parts_.accountCenterTab) parts_.accountCenterTab(accountCenter_, accountCenterTab);
    }
    const auto show = [](QWidget *w, bool on) {
        if (w) w->setVisible(on);
    };
    show(accountCenter_, flags.accountCenter);
    show(mcp_, flags.mcpManage);
    show(channel_, flags.channelBind);
    show(settings_, flags.settings);
    show(about_, flags.about);
}

// ---- OverlayLayer ----

OverlayLayer::OverlayLayer(QWidget *host, const ScaffoldParts &parts, const ScaffoldActions &actions,
                           OverlayPages *pages, bool narrow)
    : QObject(host), host_(host), narrow_(narrow), pages_(pages) {
    const auto toggle = [actions] {
        if (actions.toggleNotifPanel) actions.toggleNotifPanel();
    };
    backdrop_ = new TapArea(ShellPalette::panelBackdrop(narrow), toggle, host);
    backdrop_->setObjectName(QStringLiteral("NotificationBackdrop"));
    backdrop_->hide();

    NotificationPanelCallbacks callbacks;
    callbacks.onClose = toggle;
    // The narrow frame opens no thread and no tab for a notice: the panel has hidden itself already.
    using Link = std::function<void(const QString &)>;
    callbacks.onOpenThread = narrow ? Link(overlayLayerIgnoreLink) : actions.openThread;
    callbacks.onOpenTask = narrow ? Link(overlayLayerIgnoreLink) : actions.openTasks;
    callbacks.onOpenCoupons = actions.openCoupons;
    callbacks.onUnreadChanged = actions.unreadChanged;
    if (parts.notificationPanel) panel_ = parts.notificationPanel(host, callbacks);
    if (panel_.widget) panel_.widget->hide();

    if (pages_) pages_->attach(host);
    host->installEventFilter(this);
    restack();
    layout();
}

void OverlayLayer::apply(const ScaffoldState &state) {
    backdrop_->setVisible(state.notifPanelShown);
    if (panel_.setPanelVisible) panel_.setPanelVisible(state.notifPanelShown);
    if (panel_.widget) panel_.widget->setVisible(state.notifPanelShown);
    if (pages_) pages_->apply(state.overlays, state.accountCenterTab);
    restack();
    layout();
}

void OverlayLayer::restack() {
    for (QWidget *w : {backdrop_, panel_.widget}) {
        if (w) w->raise();
    }
    if (!pages_) return;
    for (QWidget *w : pages_->widgets()) w->raise();
}

void OverlayLayer::release(QWidget *keeper) {
    host_->removeEventFilter(this);
    if (pages_) pages_->attach(keeper);
    pages_ = nullptr;
}

void OverlayLayer::layout() {
    const QRect area = host_->rect();
    backdrop_->setGeometry(area);
    if (QWidget *panel = panel_.widget) {
        QSize size = panel->sizeHint().boundedTo(area.size() - QSize(16, 16));
        size = size.expandedTo(QSize(0, 0));
        const int top = narrow_ ? kNarrowPanelMargin : kDesktopPanelTop;
        const int right = narrow_ ? kNarrowPanelMargin : kDesktopPanelRight;
        size.setHeight(qMin(size.height(), area.height() - top - 8));
        panel->setGeometry(area.width() - right - size.width(), top, size.width(), size.height());
    }
    if (!pages_) return;
    for (QWidget *w : pages_->widgets()) w->setGeometry(area);
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) layout();
    return QObject::eventFilter(watched, event);
}
