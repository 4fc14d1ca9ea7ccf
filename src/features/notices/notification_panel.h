#pragma once

// The floating notice card of the home shell: "消息通知" with "全部已读" and "清空", then a
// spinner, the empty state or the notices. 360 wide and at most 480 high. The shell mounts it once
// and keeps it; it loads when created and again whenever it is shown.

#include "design/tokens/notification_palette.h"
#include "features/home/shell_views.h"
#include "features/notices/notification_panel_state.h"

#include <QStyledItemDelegate>

class AccentButton;
class QListView;
class QStackedWidget;

// Draws one notice (the unread dot, the glyph, title, two lines of content, the relative time)
// and, under the pointer, a light brand-blue ground with a delete button at the right.
class NoticeCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    NoticeCardDelegate(std::function<QDateTime()> now, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the delete button of a row drawn in `row` lies.
    static QRect deleteRect(const QRect &row);
    // The lines of the content as drawn in `width`: at most two, the last cut with an ellipsis.
    static QStringList contentLines(const QString &text, const QFont &font, int width);

Q_SIGNALS:
    void tapped(const QString &id);
    void deleteRequested(const QString &id);

private:
    std::function<QDateTime()> now_;
    QString pressedId_;
};

class NotificationPanel : public NotificationPanelView {
    Q_OBJECT
public:
    explicit NotificationPanel(QWidget *parent = nullptr, NotificationPanelDeps deps = {});

    void setPanelVisible(bool visible) override;
    QSize sizeHint() const override;

    static constexpr int kWidth = NotificationPalette::NoticePanelStyle{}.width;
    static constexpr int kMaxHeight = NotificationPalette::NoticePanelStyle{}.maxHeight;

    NotificationPanelState &state() const { return *state_; }
    QListView *listView() const { return list_; }
    AccentButton *markAllButton() const { return markAll_; }
    AccentButton *clearButton() const { return clear_; }
    bool showsSpinner() const;
    bool showsEmpty() const;
    // The card of a notice, in the list's coordinates; empty when it is not shown.
    QRect cardRect(const QString &id) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildBody();
    QWidget *buildEmptyPane();
    QWidget *buildList();
    void sync();
    int wantedHeight() const;

    NotificationPanelState *state_;
    NoticeCardDelegate *delegate_;
    QWidget *header_;
    AccentButton *markAll_;
    AccentButton *clear_;
    QStackedWidget *body_;
    QListView *list_;
};
