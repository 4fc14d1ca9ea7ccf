#pragma once

// Stand-ins for the hosted views that other areas build: each takes what the shell gives the real
// view and draws a plain frame, so the shell can be shown, driven and tested before they exist.
// Each later view replaces its entry in ShellViewFactory::defaults().

#include "features/home/shell_views.h"

class QScrollArea;
class QVBoxLayout;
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

// A plain list of history rows in a scroll area, shared by the two history placeholders.
class PlaceholderHistoryList : public QWidget {
    Q_OBJECT
public:
    PlaceholderHistoryList(HistoryViewCallbacks callbacks, QWidget *parent = nullptr);
    void setProps(const HistoryViewProps &props);
    QScrollArea *scrollArea() const { return scroll_; }
    std::optional<ScrollMetrics> metrics() const;
    int rowCount() const { return rowCount_; }

Q_SIGNALS:
    void scrolled();

private:
    void rebuild();
    HistoryViewCallbacks callbacks_;
    HistoryViewProps props_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *rows_;
    int rowCount_ = 0;
};

class PlaceholderSidebar : public SidebarView {
    Q_OBJECT
public:
    PlaceholderSidebar(SidebarCallbacks callbacks, QWidget *parent = nullptr);
    void setHistoryProps(const HistoryViewProps &props) override;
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
    void setHistoryProps(const HistoryViewProps &props) override;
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
