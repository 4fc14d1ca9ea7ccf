#pragma once

// "我的自选": the signed-in user's watchlist as a grid of stock cards, with a local search, one
// pinned stock, removal after a confirmation and a chat button on every card. The state lives in
// WatchlistState; this page draws it and forwards input.

#include "features/home/shell_views.h"
#include "features/watchlist/watchlist_state.h"

#include <functional>

class QAbstractButton;
class QStackedWidget;
class WatchlistGridView;
class WatchlistModel;
class WatchlistSearchField;
class AddStockDialog;

class WatchlistPage : public WatchlistTabView {
    Q_OBJECT
public:
    static constexpr int kDesktopWidth = 1000;  // logical width of the window for the desktop header

    explicit WatchlistPage(WatchlistDeps deps = {}, QWidget *parent = nullptr);

    QCoro::Task<> refreshIfStale() override;
    WatchlistState &state() const { return *state_; }
    // Opens the add-stock dialog over the window; returns at once.
    AddStockDialog *showAddStockDialog();

    // ---- views, for tests ----
    bool desktopLayout() const { return desktop_; }
    WatchlistGridView *grid() const { return grid_; }
    WatchlistModel *model() const { return model_; }
    WatchlistSearchField *searchField() const;  // the one of the current layout
    QAbstractButton *addButton() const;         // the one of the current layout
    QWidget *body() const;                      // the shown body: loading, grid, empty or no result

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDesktopHeader(QWidget *top);
    QWidget *buildCompactHeader(QWidget *top);
    void connectSearch();
    QWidget *buildBody();
    void sync();
    void applyWidth();
    void onSearchEdited(const QString &text, WatchlistSearchField *from);

    WatchlistState *state_;
    WatchlistModel *model_;
    QWidget *desktopHeader_;
    QWidget *compactHeader_;
    WatchlistSearchField *searchBar_;
    WatchlistSearchField *bannerSearch_;
    QAbstractButton *desktopAdd_;
    QAbstractButton *compactAdd_;
    QStackedWidget *body_;
    QWidget *loadingPane_;
    QWidget *emptyPane_;
    QWidget *noResultPane_;
    WatchlistGridView *grid_;
    bool desktop_ = true;
};
