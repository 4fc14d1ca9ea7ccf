#pragma once

// The task list while it loads, and the list when it is empty.

#include <QWidget>
#include <functional>

class QAbstractButton;
class QVariantAnimation;
class StyledText;

// A spinner and "加载中..." (or the spinner alone).
class TaskLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit TaskLoadingView(QWidget *parent = nullptr, bool withText = true);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *spin_;
    bool withText_;
};

// The empty list: "暂无任务记录" with its hint, or, with a filter, "没有找到匹配的任务" with
// "清除筛选条件".
class TaskEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit TaskEmptyView(QWidget *parent = nullptr);
    void setFiltered(bool filtered);
    QString title() const;
    QAbstractButton *clearButton() const { return clear_; }

Q_SIGNALS:
    void clearFilterRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *title_;
    StyledText *hint_;
    QAbstractButton *clear_;
    QWidget *icon_;
};
