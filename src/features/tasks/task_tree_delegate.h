#pragma once

// Draws one row of the task list (a group card: the root row and, while expanded, its child rows;
// or the paging line) and says what lies under a point. Painting and hit tests share one layout.

#include "features/tasks/task_row_style.h"
#include "features/tasks/task_tree_model.h"

#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

enum class RowAction { toggle, rerun, report, exportReport, detail, remove, loadMore };

struct RowButton {
    RowAction action;
    int child = -1;  // index into the group's children; -1 for the root
    QRect rect;
    QString label;
    char16_t glyph = 0;
    QColor ink;
};

struct GroupLayout {
    int height = 0;
    QRect card;
    QRect root;                // the root row's block
    QList<QRect> children;     // one block per shown child
    QRect caret;               // empty without children
    QList<RowButton> buttons;  // in the action bars, left to right per bar
};

class TaskTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TaskTreeDelegate(QObject *parent = nullptr);

    // Spacing of the list: cards are this far apart, child rows indented by kChildIndent.

    // The layout of `entry` at `width`, at the origin; shown children only while expanded.
    static GroupLayout layout(const TaskTreeEntry &entry, int width, const TaskRowStyle &style);
    // The mend of a tap: the button under `pos` (row coordinates), else a tap on the root block.
    struct Hit {
        std::optional<RowButton> button;
        bool onRoot = false;
    };
    static Hit hitTest(const TaskTreeEntry &entry, int width, const QPoint &pos, const TaskRowStyle &style);

    void setHover(int row, int button);  // -1: none
    int hoverRow() const { return hoverRow_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int hoverRow_ = -1, hoverButton_ = -1;
};
