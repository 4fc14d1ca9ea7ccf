#pragma once

// The two frames of the home shell and the switch between them. The frames hold no state of
// their own beyond hover and maximised flags: the shell gives them its state, its operations and
// the views to place (the page stack, the sidebar, the title-bar actions and the overlay pages).

#include "layout/overlay_layer.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>

class WindowControls;

// The sidebar's collapse tab: 20 × 44, rounded on the right, caret right when collapsed.
class CollapseToggleBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CollapseToggleBtn(QWidget *parent = nullptr);
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return collapsed_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    static constexpr int kWidth = 20, kHeight = 44, kRadius = 10, kTop = 56, kLeftOpen = 256, kLeftCollapsed = 44;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool collapsed_ = false;
    bool hovered_ = false;
};

// The narrow app bar's bell: 38 × 38 (4 px margin right), a white outline bell and, above 0, a
// red badge with the count ("99+" from 100).
class NotificationBell : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotificationBell(QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    // What the badge shows; empty when no badge is drawn.
    static QString badgeText(int count);
    QRect badgeRect() const;
    QSize sizeHint() const override { return {kSize + kMarginRight, kSize}; }
    static constexpr int kSize = 38, kMarginRight = 4, kIconSize = 22, kBadgeMin = 16, kBadgeInset = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int count_ = 0;
};

// The wave over the lower edge of the narrow app bar's strip, in the page background colour.
class NavBarWave : public QWidget {
    Q_OBJECT
public:
    explicit NavBarWave(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // The filled path for a box of width w and height h.
    static QPainterPath path(qreal w, qreal h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

// Common to both frames.
class ScaffoldFrame : public QWidget {
    Q_OBJECT
public:
    ScaffoldFrame(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages, QWidget *parent);
    // The whole state, as when the frame is built.
    void apply(const ScaffoldState &state);
    // One area of the state each.
    virtual void applyPage(PageKey) {}
    virtual void applyUnreadCount(int) {}
    virtual void applySidebarCollapsed(bool) {}
    void applyOverlays(const ScaffoldState &state);
    // Gives back the shell's views and the overlay pages before the frame goes.
    virtual void releaseShared(QWidget *keeper);
    OverlayLayer *overlays() const { return overlays_; }
    // The background gradient of both frames: top and bottom colour.
    static QColor backgroundTop(bool dark);
    static QColor backgroundBottom(bool dark);

protected:
    void paintBackground(QPainter &p, const QRect &area);
    ScaffoldParts parts_;
    ScaffoldActions actions_;
    OverlayPages *pages_;
    OverlayLayer *overlays_ = nullptr;
};

// Title bar, sidebar and page stack, the collapse toggle on the sidebar's edge, overlays on top.
class DesktopScaffold : public ScaffoldFrame {
    Q_OBJECT
public:
    DesktopScaffold(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages,
                    QWidget *parent = nullptr);
    void applySidebarCollapsed(bool collapsed) override;
    void releaseShared(QWidget *keeper) override;
    QWidget *titleBar() const { return titleBar_; }
    CollapseToggleBtn *collapseToggle() const { return toggle_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToggle();
    QWidget *titleBar_;
    CollapseToggleBtn *toggle_;
    bool sidebarCollapsed_ = false;
};

// App bar (with the window controls and the drag area of the frameless window) and its wave, page
// stack with the overlays over it, bottom navigation.
class MobileScaffold : public ScaffoldFrame {
    Q_OBJECT
public:
    MobileScaffold(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages,
                   QWidget *parent = nullptr);
    void applyPage(PageKey page) override;
    void applyUnreadCount(int count) override;
    void releaseShared(QWidget *keeper) override;

    // The tab this frame shows for the shell's page: chat counts as history.
    static PageKey shownTab(PageKey page);
    // The app bar title: "" for history (the brand shows instead) and for pages without one.
    static QString pageTitle(PageKey page);

    bool showsBrand() const;
    QString titleText() const;
    int selectedIndex() const { return selected_; }
    NotificationBell *bell() const { return bell_; }
    QList<QAbstractButton *> navButtons() const { return navButtons_; }
    QWidget *body() const { return body_; }
    QWidget *appBar() const { return appBar_; }
    WindowControls *windowControls() const;
    NavBarWave *wave() const { return wave_; }

    static constexpr int kStripHeight = 24, kWaveHeight = 16, kNavIconSize = 22;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *appBar_;
    QWidget *brand_;
    QWidget *title_;
    NotificationBell *bell_;
    QWidget *body_;
    NavBarWave *wave_;
    QList<QAbstractButton *> navButtons_;
    int selected_ = -1;
};

// Picks the frame by the width offered: desktop from 1000 logical pixels, else narrow; it decides
// again at every resize. The page stack, the sidebar and the overlay pages outlive the frames.
class AdaptiveScaffold : public QWidget {
    Q_OBJECT
public:
    AdaptiveScaffold(ScaffoldParts parts, ScaffoldActions actions, QWidget *parent = nullptr);

    static constexpr double kDesktopMinWidth = 1000;
    static bool isDesktopWidth(double width) { return width >= kDesktopMinWidth; }

    // The whole state; the frame redraws only the areas that changed.
    void setState(const ScaffoldState &state);
    const ScaffoldState &state() const { return state_; }
    ScaffoldFrame *frame() const { return frame_; }
    DesktopScaffold *desktop() const { return qobject_cast<DesktopScaffold *>(frame_); }
    MobileScaffold *mobile() const { return qobject_cast<MobileScaffold *>(frame_); }

Q_SIGNALS:
    void frameChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose();

    ScaffoldParts parts_;
    ScaffoldActions actions_;
    ScaffoldState state_;
    OverlayPages *pages_ = nullptr;  // built with the first frame
    QPointer<ScaffoldFrame> frame_;
};
