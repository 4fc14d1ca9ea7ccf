#pragma once

// Stand-ins for the hosted views that other areas build: each takes what the shell gives the real
// view and draws a plain frame, so the shell can be shown, driven and tested before they exist.
// Each later view replaces its entry in ShellViewFactory::defaults().

#include "features/home/shell_views.h"

class QAbstractButton;
class QListView;
class StyledText;

class PlaceholderChatPage : public ChatPageView {
    Q_OBJECT
public:
    explicit PlaceholderChatPage(QWidget *parent = nullptr);
    void setInputs(const ChatPageInputs &inputs) override;
    const ChatPageInputs &inputs() const { return inputs_; }
    // Every prompt the page was given, in order (it sees each for one update only).
    const QStringList &promptsSeen() const { return prompts_; }

private:
    ChatPageInputs inputs_;
    QStringList prompts_;
};

// The scenario, tasks and watchlist tabs: a title; refreshIfStale counts its calls.
class PlaceholderTabPage : public TabPage {
    Q_OBJECT
public:
    PlaceholderTabPage(const QString &title, QWidget *parent = nullptr);
    QCoro::Task<> refreshIfStale() override;
    int refreshCalls() const { return refreshCalls_; }

private:
    int refreshCalls_ = 0;
};

// The history rows in a plain list view, shared by the two history placeholders; a note stands in
// for the list while it has no rows, and under it while a page loads or when no page is left.
class PlaceholderHistoryList : public QWidget {
    Q_OBJECT
public:
    PlaceholderHistoryList(HistoryViewCallbacks callbacks, QWidget *parent = nullptr);
    void setModel(HistoryListModel *model);
    void setStatus(const HistoryViewStatus &status);
    QListView *view() const { return view_; }
    std::optional<ScrollMetrics> metrics() const;
    int rowCount() const;
    // How many rows the delegate has painted, for tests and benchmarks.
    int paintedRows() const;

Q_SIGNALS:
    void scrolled();

private:
    void showNote();
    HistoryViewCallbacks callbacks_;
    HistoryListModel *model_ = nullptr;
    HistoryViewStatus status_;
    QListView *view_;
    StyledText *note_;
};

class PlaceholderSidebar : public SidebarView {
    Q_OBJECT
public:
    PlaceholderSidebar(SidebarCallbacks callbacks, QWidget *parent = nullptr);
    void setHistoryModel(HistoryListModel *model) override;
    void setHistoryStatus(const HistoryViewStatus &status) override;
    void setSidebarProps(const SidebarProps &props) override;
    std::optional<ScrollMetrics> scrollMetrics() const override;
    PlaceholderHistoryList *list() const { return list_; }
    const SidebarProps &props() const { return props_; }

    static constexpr int kExpandedWidth = 260, kCollapsedWidth = 48;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarCallbacks callbacks_;
    SidebarProps props_;
    QList<QAbstractButton *> nav_;
    QWidget *header_;
    PlaceholderHistoryList *list_;
    StyledText *user_;
};

class PlaceholderHistoryPage : public HistoryListView {
    Q_OBJECT
public:
    PlaceholderHistoryPage(HistoryViewCallbacks callbacks, QWidget *parent = nullptr);
    void setHistoryModel(HistoryListModel *model) override;
    void setHistoryStatus(const HistoryViewStatus &status) override;
    std::optional<ScrollMetrics> scrollMetrics() const override;
    PlaceholderHistoryList *list() const { return list_; }

private:
    PlaceholderHistoryList *list_;
};

// The title bar's bell: a bell glyph with a red badge ("99+" from 100).
class PlaceholderBell : public BellView {
    Q_OBJECT
public:
    PlaceholderBell(std::function<void()> onTap, QWidget *parent = nullptr);
    void setUnreadCount(int count) override;
    int unreadCount() const { return count_; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onTap_;
    int count_ = 0;
};

class PlaceholderNotificationPanel : public NotificationPanelView {
    Q_OBJECT
public:
    PlaceholderNotificationPanel(NotificationPanelCallbacks callbacks, QWidget *parent = nullptr);
    void setPanelVisible(bool visible) override;
    const NotificationPanelCallbacks &callbacks() const { return callbacks_; }
    // How often it would have loaded its notices: at creation and on every false → true.
    int loads() const { return loads_; }
    QSize sizeHint() const override { return {380, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    NotificationPanelCallbacks callbacks_;
    bool visible_ = false;
    int loads_ = 1;
};

// An overlay page drawn as a dialog frame with its title; the account centre also shows its tabs.
class PlaceholderOverlayPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderOverlayPage(const QString &title, std::function<void()> onClose, QWidget *parent = nullptr,
                           int initialTab = -1);
    QString title() const { return title_; }
    int initialTab() const { return initialTab_; }

private:
    QString title_;
    int initialTab_;
};
