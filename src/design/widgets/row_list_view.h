#pragma once

#include <QListView>

// A list view whose rows are repainted, not laid out again, when their data change. QListView
// lays every row out again at any data change, which repaints the whole viewport; here only a
// change of one of the layout roles (those the delegate's size hint reads) does that.
class RowListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;
    // The roles that can change a row's height; an empty role list in a change counts as all.
    void setLayoutRoles(QList<int> roles) { layoutRoles_ = std::move(roles); }

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    QList<int> layoutRoles_;
};
