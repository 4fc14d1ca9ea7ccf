#pragma once

// "选择分析标的": the stock choices of the task form with a check box each, filtered by name, code
// or pinyin initials; the ticked codes are kept in the order ticked. "确定" returns them, "关闭"
// or a tap outside returns nothing.

#include "design/tokens/task_palette.h"
#include "features/tasks/task_dialog_look.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>

class QAbstractButton;
class QStackedWidget;
class StyledText;
class TaskSearchField;

// The listed choices; a row is ticked while its code is in the selection.
class StockChoiceModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setRows(const QList<QJsonObject> &rows);
    const QJsonObject &at(int row) const { return rows_.at(row); }
    void refreshChecks();  // after the selection changed

    std::function<bool(const QString &code)> isSelected;

private:
    QList<QJsonObject> rows_;
};

class StockChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kHeight = TaskPalette::StockChoiceStyle{}.height;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class StockSelectDialog : public OverlayDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<QStringList>> ask(QPointer<QWidget> context, QList<QJsonObject> stocks,
                                                       QStringList initialSelected, bool loading);
    StockSelectDialog(QWidget *window, QList<QJsonObject> stocks, QStringList initialSelected, bool loading);

    const QStringList &selected() const { return selected_; }
    QString countText() const;  // "已选 <n> 项"
    // "loading", "list", "no-match" or "none".
    QString bodyMode() const;
    QListView *list() const { return list_; }
    StockChoiceModel *model() const { return model_; }
    TaskSearchField *searchField() const { return search_; }
    QAbstractButton *closeButton() const { return close_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    // A tap on the listed row `row`: ticks or unticks its code.
    void toggleRow(int row);
    void setQuery(const QString &query);

    static constexpr int kWidth = 460;

private:
    void refresh();

    QList<QJsonObject> stocks_;
    QStringList selected_;
    QString query_;
    bool loading_;
    StockChoiceModel *model_;
    QListView *list_;
    QStackedWidget *body_;
    QWidget *loadingView_, *noMatch_, *none_;
    StyledText *count_;
    TaskSearchField *search_;
    QAbstractButton *close_;
    QAbstractButton *confirm_;
};
