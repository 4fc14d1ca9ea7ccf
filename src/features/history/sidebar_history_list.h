#pragma once

// The sidebar's history list: one row per conversation (badge, title, time line, pin) with the
// rename, pin and delete buttons while the pointer is over it, the rename form in the row itself,
// and the paging row at the end.

#include "features/history/history_rows_view.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QAbstractButton;

// The inline rename form: a focused field holding the title, confirm and cancel. It stays until
// one of those or Enter; losing the focus does not end it.
class SidebarRenameEditor : public QWidget {
    Q_OBJECT
public:
    SidebarRenameEditor(const QString &title, QWidget *parent = nullptr);
    QLineEdit *field() const { return field_; }
    QAbstractButton *confirmButton() const { return confirm_; }
    QAbstractButton *cancelButton() const { return cancel_; }

Q_SIGNALS:
    void confirmed(const QString &text);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *box_;
    QLineEdit *field_;
    QAbstractButton *confirm_;
    QAbstractButton *cancel_;
};

class SidebarHistoryList : public HistoryRowsView {
    Q_OBJECT
public:
    enum Part { body = 1, rename, pin, remove };

    explicit SidebarHistoryList(QWidget *parent = nullptr);

    // The row's rename form, when it is open.
    SidebarRenameEditor *editor() const;
    QModelIndex editingIndex() const { return editing_; }
    void startRename(const QModelIndex &index);

    // Geometry of a row's parts, in the viewport (tests tap them).
    QRect partRect(const QModelIndex &index, Part part) const;
    QRect tagRect(const QModelIndex &index) const override;

    static constexpr int kRowHeight = 52, kRowHeightNoTime = 40;
    static constexpr int kButton = 24;

Q_SIGNALS:
    void selected(const QString &threadId);
    void pinToggled(const QString &threadId, bool pinned);
    void renameRequested(const QString &threadId, const QString &title);
    void deleteRequested(const QString &threadId);

protected:
    int partAt(const QModelIndex &index, const QPoint &pos) const override;
    void activate(const QModelIndex &index, int part) override;
    bool reactsToPointer(const QModelIndex &index) const override;

private:
    void finishRename(const QString *text);

    QPersistentModelIndex editing_;
};
