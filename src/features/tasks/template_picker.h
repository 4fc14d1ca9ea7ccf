#pragma once

// "模版创建任务", the template picker over the task page: a dimmed layer (inert) with a panel 560
// wide (the window less 32 below 600) and 92 % of the window high; a spinner while the templates
// load, "暂无模板" without any, else one card per template. A tap anywhere on a card chooses it.

#include "data/models/task_models.h"
#include "design/tokens/task_palette.h"
#include "features/tasks/task_page_layers.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class QStackedWidget;

class TemplateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Rows whose template is unchanged stay as they are; a changed order or count resets the list.
    void setTemplates(const QList<TaskTemplate> &templates);
    const TaskTemplate &at(int row) const { return templates_.at(row); }

private:
    QList<TaskTemplate> templates_;
};

// `_TemplateCard`: the category tile, the name, two lines of description (or "暂无简介"), the
// category chip with the schedule, and "创建任务" 120 wide.
class TemplateCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kHeight = TaskPalette::TemplateCardStyle{}.height, kGap = TaskPalette::TemplateCardStyle{}.gap,
                         kButtonWidth = TaskPalette::TemplateCardStyle{}.buttonWidth;
    // The card's "创建任务" button within a row of `width` (row coordinates).
    static QRect buttonRect(int width);
    // The schedule part of the meta line ("每日 09:30"); empty without a cron type.
    static QString scheduleText(const TaskTemplate &t);
    void setHoverRow(int row) { hoverRow_ = row; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int hoverRow_ = -1;
};

class TemplateCardList : public QListView {
    Q_OBJECT
public:
    explicit TemplateCardList(TemplateListModel *model, QWidget *parent = nullptr);
    QRect cardRect(int row) const { return visualRect(model()->index(row, 0)); }

Q_SIGNALS:
    void chosen(const TaskTemplate &templ);  // a click on a card

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TemplateListModel *model_;
    TemplateCardDelegate *delegate_;
    int pressedRow_ = -1;
};

class TemplatePicker : public TaskPageLayer {
    Q_OBJECT
public:
    explicit TemplatePicker(QWidget *page);
    void setTemplates(const QList<TaskTemplate> &templates, bool loading);

    // "loading", "empty" or "list".
    QString bodyMode() const;
    TemplateCardList *list() const { return list_; }
    TemplateListModel *model() const { return model_; }
    QAbstractButton *closeButton() const { return close_; }

    static int panelWidth(int windowWidth) { return windowWidth < 600 ? windowWidth - 32 : 560; }

Q_SIGNALS:
    void chosen(const TaskTemplate &templ);  // the close is closeRequested

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TemplateListModel *model_;
    TemplateCardList *list_;
    QStackedWidget *body_;
    QWidget *loading_;
    QWidget *empty_;
    QAbstractButton *close_;
};
