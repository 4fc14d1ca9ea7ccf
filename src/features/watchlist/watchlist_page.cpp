/*
 * Builds the watchlist tab from two headers, a search field and a stacked body, and keeps it in
 * step with a WatchlistState it creates as its child. Each changed signal from the state runs
 * sync, which hands the display rows to the WatchlistModel and picks the loading, grid, empty or
 * no-result pane. applyWidth runs at construction, on resize and on show. It chooses either the
 * desktop header with its own search field or the compact banner with another, and passes the
 * window width on to the grid. Edits in either search field are copied into the other and sent to
 * the state; the grid's clicks go to the state or out as the page's chat signal.
 */
#include "features/watchlist/watchlist_page.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "features/watchlist/add_stock_dialog.h"
#include "features/watchlist/remove_stock_dialog.h"
#include "features/watchlist/watchlist_grid.h"
#include "features/watchlist/watchlist_widgets.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Icon code points passed to AppIcons::glyph, for the add buttons, the empty pane and the
// no-result pane.
constexpr int kPlusGlyph = 58324;
constexpr int kStarGlyph = 58474;
constexpr int kWatchlistPageSearchGlyph = 58124;
// Both search fields show this hint, and both add buttons this label.
const QString kSearchHint = QStringLiteral("搜索自选股名称/首字母/代码");
const QString kAddText = QStringLiteral("添加自选");

// Turns a member pointer into a ColorToken that reads that field from WatchlistPalette::headerOf
// for the widget it is called with; stateColour below does the same with stateOf.
ColorToken watchlistPageHeaderColour(QColor WatchlistPalette::HeaderStyle::*field) {
    return [field](const QWidget *w) { return WatchlistPalette::headerOf(w).*field; };
}
ColorToken stateColour(QColor WatchlistPalette::StateStyle::*field) {
    return [field](const QWidget *w) { return WatchlistPalette::stateOf(w).*field; };
}

// The desktop header's accent bar.
class WatchlistPageAccentBar : public QWidget {
public:
    // Only the size is fixed here; colour and radius are read from the widget's own header style
    // on each paint.
    explicit WatchlistPageAccentBar(QWidget *parent) : QWidget(parent) {
        const auto sizes = WatchlistPalette::HeaderStyle::of(Brightness::light);  // one for both
        setFixedSize(sizes.accentBarWidth, sizes.accentBarHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WatchlistPalette::HeaderStyle s = WatchlistPalette::headerOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.accentBar);
        p.drawRoundedRect(QRectF(rect()), s.accentBarRadius, s.accentBarRadius);
    }
};

// The compact header's blue banner.
class Banner : public QWidget {
public:
    explicit Banner(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const WatchlistPalette::HeaderStyle s = WatchlistPalette::headerOf(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, s.bannerFrom);
        g.setColorAt(1, s.bannerTo);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), s.bannerRadius, s.bannerRadius);
    }
};

// An icon over a title and a line of text, for the empty and no-result states.
QWidget *statePane(int glyph, const QString &title, const QString &text, QWidget *parent) {
    auto *pane = new QWidget(parent);
    auto *col = new QVBoxLayout(pane);
    // 48 pixels above the icon and no side or bottom margin; the trailing stretch keeps the group
    // at the top however tall the stack is.
    col->setContentsMargins(0, 48, 0, 0);
    col->setSpacing(8);
    col->addWidget(new IconView(AppIcons::glyph(glyph), 56, stateColour(&WatchlistPalette::StateStyle::icon), pane), 0,
                   Qt::AlignHCenter);
    col->addSpacing(4);
    auto *t = new StyledText(title, AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kMedium),
                             stateColour(&WatchlistPalette::StateStyle::title), pane);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    auto *x = new StyledText(text, AppFonts::ui(AppFonts::Size::compact),
                             stateColour(&WatchlistPalette::StateStyle::text), pane);
    x->setAlignment(Qt::AlignCenter);
    col->addWidget(x);
    col->addStretch(1);
    return pane;
}

}  // namespace

WatchlistPage::WatchlistPage(WatchlistDeps deps, QWidget *parent) : WatchlistTabView(parent) {
    setObjectName(QStringLiteral("WatchlistPage"));
    // With no confirmation given, removal asks through RemoveStockDialog; the lambda holds the
    // page through a QPointer, so it never keeps a raw pointer to a destroyed page.
    if (!deps.confirmRemove) {
        deps.confirmRemove = [self = QPointer<QWidget>(this)](QString code, QString name) {
            return RemoveStockDialog::ask(self, std::move(code), std::move(name));
        };
    }
    // deps is moved into the state on the next line, so the flag is taken first.
    const bool autoStart = deps.startOnFirstFrame;
    state_ = new WatchlistState(std::move(deps), this);

    auto *root = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    auto *topCol = new QVBoxLayout(top);
    topCol->setSpacing(16);
    topCol->addWidget(buildDesktopHeader(top));
    topCol->addWidget(buildCompactHeader(top));
    // The desktop search field sits under both headers; the banner's own field is built in
    // buildCompactHeader, so connectSearch must follow both.
    searchBar_ = new WatchlistSearchField(kSearchHint, WatchlistSearchField::Look::plain, top);
    topCol->addWidget(searchBar_);
    root->addWidget(top);
    connectSearch();
    // buildBody creates grid_, which the margins below need for its scroll bar room.
    root->addWidget(buildBody(), 1);
    // The grid's cells carry half a gap on each side and it keeps room for its scroll bar at the
    // right; the headers are inset by as much, so the cards line up with them.
    const int inset = CardLayout::kGap / 2, bar = grid_->scrollBarExtent();
    // For example, with a gap of 16 and a 10-pixel scroll bar: inset is 8, the root's margins are
    // 16 left and 6 right, and topCol's are 8 left and 18 right. Cards and headers then both begin
    // 24 from the left (16 + 8), and both end 24 from the right (6 + 10 + 8, and 6 + 18). qMax
    // keeps the root's margin from going negative, and qMin then holds the headers' right edge at
    // 24 when the bar is wider than 16.
    root->setContentsMargins(24 - inset, 20, qMax(0, 24 - inset - bar), 0);
    root->setSpacing(0);
    topCol->setContentsMargins(inset, 0, inset + qMin(bar, 24 - inset), 10);

    // Connecting first means no change is missed; the direct sync shows what the state already
    // holds, and applyWidth picks the layout from the start.
    connect(state_, &WatchlistState::changed, this, &WatchlistPage::sync);
    sync();
    applyWidth();
    // The state loads after the page's first frame, shown or not (the shell keeps hidden tabs).
    if (autoStart) QTimer::singleShot(0, this, [this] { state_->start(); });
}

// The title with its accent bar and subtitle, and the add button.
QWidget *WatchlistPage::buildDesktopHeader(QWidget *top) {
    desktopHeader_ = new QWidget(top);
    auto *head = new QHBoxLayout(desktopHeader_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(10);
    titleRow->addWidget(new WatchlistPageAccentBar(desktopHeader_), 0, Qt::AlignVCenter);
    titleRow->addWidget(
        new StyledText(QStringLiteral("我的自选"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                       watchlistPageHeaderColour(&WatchlistPalette::HeaderStyle::title), desktopHeader_),
        1, Qt::AlignVCenter);
    titles->addLayout(titleRow);
    auto *subtitle =
        new StyledText(QStringLiteral("管理你的自选标的"), AppFonts::ui(AppFonts::Size::compact),
                       watchlistPageHeaderColour(&WatchlistPalette::HeaderStyle::subtitle), desktopHeader_);
    auto *subtitleRow = new QHBoxLayout();
    subtitleRow->addSpacing(14);  // under the title, past the accent bar
    subtitleRow->addWidget(subtitle, 1);
    titles->addLayout(subtitleRow);
    head->addLayout(titles, 1);
    auto *add = new AppButton(
        kAddText, [this] { showAddStockDialog(); }, desktopHeader_);
    add->setIconGlyph(AppIcons::glyph(kPlusGlyph));
    // Kept for addButton, which returns it while desktop_ is set.
    desktopAdd_ = add;
    ToastLayer::standClearOf(add);  // at the top right, where toasts appear
    head->addWidget(add, 0, Qt::AlignVCenter);
    return desktopHeader_;
}

// The narrow layout's banner: the search field and the add button on it.
QWidget *WatchlistPage::buildCompactHeader(QWidget *top) {
    compactHeader_ = new Banner(top);
    auto *banner = new QHBoxLayout(compactHeader_);
    banner->setContentsMargins(14, 14, 14, 14);
    banner->setSpacing(10);
    // A second search field, on the banner; onSearchEdited keeps its text equal to searchBar_'s.
    bannerSearch_ = new WatchlistSearchField(kSearchHint, WatchlistSearchField::Look::onBanner, compactHeader_);
    banner->addWidget(bannerSearch_, 1);
    compactAdd_ =
        new StyledButton(WatchlistPalette::bannerButton(AppIcons::glyph(kPlusGlyph)), kAddText, compactHeader_);
    compactAdd_->setObjectName(QStringLiteral("WatchlistBannerAdd"));
    connect(compactAdd_, &QAbstractButton::clicked, this, [this] { showAddStockDialog(); });
    ToastLayer::standClearOf(compactAdd_);
    banner->addWidget(compactAdd_);
    return compactHeader_;
}

// Each field reports its edits along with itself, so onSearchEdited knows which of the two to copy
// into.
void WatchlistPage::connectSearch() {
    connect(searchBar_, &WatchlistSearchField::textEdited, this,
            [this](const QString &text) { onSearchEdited(text, searchBar_); });
    connect(bannerSearch_, &WatchlistSearchField::textEdited, this,
            [this](const QString &text) { onSearchEdited(text, bannerSearch_); });
}

// The loading, grid, empty and no-result panes, in that order.
QWidget *WatchlistPage::buildBody() {
    body_ = new QStackedWidget(this);
    loadingPane_ = new QWidget(body_);
    auto *loading = new QVBoxLayout(loadingPane_);
    loading->setContentsMargins(0, 24, 0, 0);
    // The spinner's colour is read per widget from the state style, like the panes' colours.
    loading->addWidget(new ArcSpinner(
                           24, [](const QWidget *w) { return WatchlistPalette::stateOf(w).spinner; }, {}, loadingPane_),
                       0, Qt::AlignHCenter | Qt::AlignTop);
    loading->addStretch(1);
    model_ = new WatchlistModel(this);
    grid_ = new WatchlistGridView(body_);
    grid_->setStockModel(model_);
    // Chat clicks leave the page as its own signal; pin and delete go to the state.
    connect(grid_, &WatchlistGridView::chatRequested, this, &WatchlistPage::chatWithStockRequested);
    connect(grid_, &WatchlistGridView::pinToggleRequested, this,
            [this](const QString &code, bool pin) { state_->togglePin(code, pin); });
    // Removal is started and not awaited: confirmAndRemove runs its confirmation, request and
    // toasts on its own.
    connect(grid_, &WatchlistGridView::deleteRequested, this,
            [this](const QString &code, const QString &name) { detach(state_->confirmAndRemove(code, name)); });
    emptyPane_ =
        statePane(kStarGlyph, QStringLiteral("暂无自选股"), QStringLiteral("点击右上角\"添加自选\"添加标的"), body_);
    noResultPane_ = statePane(kWatchlistPageSearchGlyph, QStringLiteral("未找到匹配的自选股"),
                              QStringLiteral("尝试其他名称、首字母或代码"), body_);
    // The static_cast gives the initializer list one element type; panes are picked by pointer, so
    // the order only sets their indices.
    for (QWidget *w : {loadingPane_, static_cast<QWidget *>(grid_), emptyPane_, noResultPane_}) body_->addWidget(w);
    return body_;
}

QCoro::Task<> WatchlistPage::refreshIfStale() {
    return state_->refreshIfStale();
}

AddStockDialog *WatchlistPage::showAddStockDialog() {
    return AddStockDialog::open(this, state_, state_->timers());
}

WatchlistSearchField *WatchlistPage::searchField() const {
    // desktop_ is set by applyWidth, so this follows the last width applied.
    return desktop_ ? searchBar_ : bannerSearch_;
}

QAbstractButton *WatchlistPage::addButton() const {
    return desktop_ ? desktopAdd_ : compactAdd_;
}

QWidget *WatchlistPage::body() const {
    return body_->currentWidget();
}

void WatchlistPage::onSearchEdited(const QString &text, WatchlistSearchField *from) {
    // The two fields show one query.
    WatchlistSearchField *other = from == searchBar_ ? bannerSearch_ : searchBar_;
    // The other field is written only when its text differs.
    if (other->text() != text) other->setText(text);
    // The state refilters and emits changed, which reaches the page through sync.
    state_->setSearchQuery(text);
}

void WatchlistPage::sync() {
    // Rows reach the model before the pane switches, so the grid is current when it is shown.
    model_->setStocks(state_->display());
    switch (state_->body()) {
        case WatchlistState::Body::loading:
            body_->setCurrentWidget(loadingPane_);
            break;
        case WatchlistState::Body::grid:
            body_->setCurrentWidget(grid_);
            break;
        case WatchlistState::Body::empty:
            body_->setCurrentWidget(emptyPane_);
            break;
        case WatchlistState::Body::noResult:
            body_->setCurrentWidget(noResultPane_);
            break;
    }
}

void WatchlistPage::applyWidth() {
    // The top-level window's width decides, not the page's: at 999 the compact banner shows, at
    // 1000 the desktop header and its search field.
    const int windowWidth = window()->width();
    desktop_ = windowWidth >= kDesktopWidth;
    desktopHeader_->setVisible(desktop_);
    // Only one search field is visible at a time; the mirroring in onSearchEdited means a switch
    // of layout keeps the query.
    searchBar_->setVisible(desktop_);
    compactHeader_->setVisible(!desktop_);
    grid_->setWindowWidth(windowWidth);
}

void WatchlistPage::resizeEvent(QResizeEvent *event) {
    TabPage::resizeEvent(event);
    applyWidth();
}

// Also on show: the window may have been resized while this tab was hidden.
void WatchlistPage::showEvent(QShowEvent *event) {
    TabPage::showEvent(event);
    applyWidth();
}
