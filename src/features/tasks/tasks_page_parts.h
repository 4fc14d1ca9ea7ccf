#pragma once

// The pieces of the task page around its list: the search field, the amber notice strip, the
// loading view and the empty state.

#include "design/widgets/slim_scroll_bar.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QAbstractButton;
class QVariantAnimation;
class StyledText;

// "搜索任务名称...": a rounded field with an optional search icon in front and a clear icon while
// it holds text. onEdited runs on each change the user makes; onClear on the clear icon.
class TaskSearchField : public QWidget {
    Q_OBJECT
public:
    TaskSearchField(bool withIcon, std::function<void(const QString &)> onEdited, std::function<void()> onClear,
                    QWidget *parent = nullptr, const QString &hint = QStringLiteral("搜索任务名称..."));
    QLineEdit *field() const { return field_; }
    QAbstractButton *clearButton() const { return clear_; }
    // Shows `text` without counting as an edit.
    void setTextSilently(const QString &text);
    QSize sizeHint() const override { return {320, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    QLineEdit *field_;
    QAbstractButton *clear_;
};

class TaskNoticeStrip : public QWidget {
    Q_OBJECT
public:
    explicit TaskNoticeStrip(QWidget *parent = nullptr);
    static inline const QString kText = QStringLiteral("查看自动化生成的报表，请进入子任务查看");
    QSize sizeHint() const override { return {400, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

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
    TaskEmptyView(std::function<void()> onClearFilter, QWidget *parent = nullptr);
    void setFiltered(bool filtered);
    QString title() const;
    QAbstractButton *clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *title_;
    StyledText *hint_;
    QAbstractButton *clear_;
    QWidget *icon_;
};

class QScrollArea;

// The scroll area of a task overlay's body: frameless, transparent, vertical only, with the slim bar.
QScrollArea *taskOverlayScroll(QWidget *parent);

// The task lists' slim scroll bar: flush with the edge, rounder, one quiet colour.
inline constexpr SlimScrollBarLook kTaskScrollBar{
    .margins = {0, 0, 0, 0}, .radius = 4, .colours = &ScrollBarPalette::SlimBarStyle::quiet};
