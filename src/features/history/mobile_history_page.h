#pragma once

// The full-page list of the user's conversations in the history slot of the narrow layout: a
// header (title and "新建对话" from 1000 px of window width, else a blue band with a search box
// and "开始对话"), one card per conversation with its menu to rename, pin or delete, and an empty
// state. It owns nothing but the search text; the rows and every action are the shell's. The
// search filters only while its box shows: the wide header has none, so there every row shows.

#include "design/widgets/confirm_dialog.h"
#include "features/history/history_dialogs.h"
#include "features/home/shell_views.h"

#include <QPointer>

class HistoryCardList;
class QAbstractButton;
class QLineEdit;
class QStackedWidget;
class StyledText;
class IconView;

class MobileHistoryPage : public HistoryListView {
    Q_OBJECT
public:
    explicit MobileHistoryPage(QWidget *parent = nullptr);

    void setHistoryModel(HistoryListModel *model) override;
    void setHistoryStatus(const HistoryViewStatus &status) override;

    HistoryCardList *cardList() const { return list_; }
    // What filters the rows: the box's text while the box shows, else none.
    QString searchText() const;
    QLineEdit *searchField() const { return search_; }
    QAbstractButton *clearSearchButton() const { return clear_; }
    bool isWideHeader() const { return wide_; }
    QAbstractButton *newChatButton() const;  // the header's button of the form shown
    // The empty state while no row is shown: its title, line and whether it has its button.
    bool showsEmptyState() const;
    QString emptyTitle() const;
    QString emptyLine() const;
    QAbstractButton *emptyButton() const { return emptyButton_; }

    // The card menu, the rename dialog and the delete confirmation while they are shown.
    HistoryActionSheet *actionSheet() const { return sheet_; }
    RenameHistoryDialog *renameDialog() const { return rename_; }
    ConfirmDialog *deleteConfirmation() const { return confirm_; }
    // Opens the menu of a card (a row of the list).
    void openActions(const QModelIndex &index);

    static constexpr int kWideMinWidth = 1000;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeaders();
    QWidget *buildSearchBand();
    QWidget *buildWideHeader();
    QWidget *buildBody();
    void buildEmptyState();
    void connectViews();
    void chooseHeader();
    void showRows();
    void setSearchText(const QString &text);
    void applySearch();

    bool wide_ = false;
    QStackedWidget *header_;
    QAbstractButton *wideNewChat_;
    QAbstractButton *bandNewChat_;
    QLineEdit *search_;
    QAbstractButton *clear_;
    QStackedWidget *body_;
    HistoryCardList *list_;
    QWidget *empty_;
    IconView *emptyIcon_;
    StyledText *emptyTitle_;
    StyledText *emptyLine_;
    QAbstractButton *emptyButton_;
    QPointer<HistoryActionSheet> sheet_;
    QPointer<RenameHistoryDialog> rename_;
    QPointer<ConfirmDialog> confirm_;
};
