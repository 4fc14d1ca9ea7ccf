#pragma once

#include "layout/app_bar_widgets.h"
#include "layout/page_key.h"
#include "layout/scaffold_frame.h"

#include <QList>

class WindowControls;

// App bar (with the window controls and the drag area of the frameless window) and its wave, page
// stack with the overlays over it, bottom navigation.
class MobileScaffold : public ScaffoldFrame {
    Q_OBJECT
public:
    MobileScaffold(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent = nullptr);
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

    static constexpr int kStripHeight = 24, kWaveHeight = 16;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildBrand(QWidget *bar);
    QWidget *buildBody();
    QWidget *buildBottomBar();

    QWidget *appBar_;
    QWidget *brand_;
    QWidget *title_;
    NotificationBell *bell_;
    QWidget *body_;
    NavBarWave *wave_;
    QList<QAbstractButton *> navButtons_;
    int selected_ = -1;
};
