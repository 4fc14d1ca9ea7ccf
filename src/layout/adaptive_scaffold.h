#pragma once

#include "layout/desktop_scaffold.h"
#include "layout/mobile_scaffold.h"
#include "layout/overlay_table.h"

#include <QPointer>

// Picks the frame by the width offered: desktop from 1000 logical pixels, else narrow; it decides
// again at every resize. The page stack, the sidebar and the overlay pages outlive the frames.
class AdaptiveScaffold : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveScaffold(ScaffoldParts parts, QWidget *parent = nullptr);

    static constexpr double kDesktopMinWidth = 1000;
    static bool isDesktopWidth(double width) { return width >= kDesktopMinWidth; }

    // The whole state; the frame redraws only the areas that changed.
    void setState(const ScaffoldState &state);
    const ScaffoldState &state() const { return state_; }
    ScaffoldFrame *frame() const { return frame_; }
    // A view inside the shell asks for one of its overlays (OverlayRoad).
    void requestOverlay(OverlayRequest request) { Q_EMIT overlayOpenRequested(request); }
    DesktopScaffold *desktop() const { return qobject_cast<DesktopScaffold *>(frame_); }
    MobileScaffold *mobile() const { return qobject_cast<MobileScaffold *>(frame_); }

Q_SIGNALS:
    void frameChanged();
    // What the user asks of the shell, from the frame shown or the overlay pages.
    void navRequested(PageKey page);
    void notifPanelToggleRequested();
    void threadOpenRequested(const QString &threadId);  // desktop only
    void tasksOpenRequested(const QString &runId);      // desktop only
    void couponsOpenRequested();
    void unreadCountChanged(int count);
    void overlayCloseRequested(Overlay overlay);
    void overlayOpenRequested(const OverlayRequest &request);
    void sidebarToggleRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose();
    void listenTo(ScaffoldFrame *frame);

    ScaffoldParts parts_;
    ScaffoldState state_;
    OverlayPages *pages_ = nullptr;  // built with the first frame
    QPointer<ScaffoldFrame> frame_;
    // Per kind of frame (narrow, desktop): what had the keyboard focus when it last went, and what
    // had it once the other frame showed.
    struct LeftFocus {
        QPointer<QWidget> had;
        QPointer<QWidget> after;
    };
    LeftFocus leftFocus_[2];
};
