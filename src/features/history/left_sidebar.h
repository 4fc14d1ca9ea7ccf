#pragma once

// The desktop home layout's left column: the four navigation entries, the conversation history
// with its new-chat button, and the signed-in user with the user menu. Expanded (260 px) with
// labels and history, or collapsed (48 px) to icons. It owns no data: the shell gives it the tab,
// the rows, the paging state and the user, and hears every action through its signals.

#include "features/home/shell_views.h"

#include <QList>
#include <functional>

class QAbstractButton;
class QStackedLayout;
class QStackedWidget;
class SidebarHistoryList;
class SidebarUserButton;
class StyledText;

class LeftSidebar : public SidebarView {
    Q_OBJECT
public:
    explicit LeftSidebar(QWidget *parent = nullptr);

    void setHistoryModel(HistoryListModel *model) override;
    void setHistoryStatus(const HistoryViewStatus &status) override;
    void setSidebarProps(const SidebarProps &props) override;
    const SidebarProps &props() const { return props_; }

    SidebarHistoryList *historyList() const { return list_; }
    // The entry of a page in the form shown; the collapsed entries have no text.
    QAbstractButton *navEntry(PageKey page) const;
    QAbstractButton *newChatButton() const { return newChat_; }
    // The user tile of the form shown.
    SidebarUserButton *userButton() const;
    // "加载中..." or "暂无对话" while the history has no rows; empty otherwise.
    QString emptyText() const;
    bool showsHistory() const;

    static constexpr int kExpandedWidth = 260, kCollapsedWidth = 48;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> navAction(PageKey page);
    QWidget *buildExpanded();
    QWidget *buildHistoryHeader(QWidget *expanded);
    QWidget *buildCollapsed();
    void showEmptyState();

    SidebarProps props_;
    HistoryViewStatus status_;
    QStackedLayout *forms_;
    QList<QAbstractButton *> navRows_, navIcons_;
    QAbstractButton *newChat_;
    QStackedWidget *historyArea_;
    StyledText *empty_;
    SidebarHistoryList *list_;
    SidebarUserButton *tile_;
    SidebarUserButton *icon_;
};
