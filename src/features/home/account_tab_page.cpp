/*
 * Builds the account tab top to bottom inside a frameless vertical scroll area: the profile header
 * with the account card over its wave, the quick panel of shortcut tiles, then the menu block. The
 * user notifier drives refreshProfile and the credit account notifier drives refreshCard; both
 * read the provider's current state and set texts and visibility. Credit refreshes and the cache
 * clear are handed to an AccountTabState the page owns, and the page only turns that state's
 * cacheCleared and cacheClearFailed signals into message bars. The query methods report what is on
 * screen, read back from the widgets' text and visibility.
 */
#include "features/home/account_tab_page.h"

#include "data/providers/user_notifier.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/app_surface.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/message_bar.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_providers.h"
#include "features/home/account_tab_rules.h"
#include "features/home/account_tab_state.h"
#include "features/home/account_tab_widgets.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The card's "加载中..." row with its spinner.
QWidget *newCardLoadingRow(QWidget *parent) {
    // The stretches on both sides centre the spinner and its label horizontally in the card.
    auto *row = new QWidget(parent);
    auto *loadingRow = new QHBoxLayout(row);
    loadingRow->setContentsMargins(0, 8, 0, 8);
    loadingRow->addStretch(1);
    loadingRow->addWidget(new AccountSpinner(row));
    loadingRow->addSpacing(8);
    loadingRow->addWidget(new StyledText(QStringLiteral("加载中..."), AppFonts::ui(AppFonts::Size::compact),
                                         tokenOf(AppColors::textTertiary), row));
    loadingRow->addStretch(1);
    return row;
}

// The question before the cache is cleared: a tap outside does not close it.
ConfirmDialog::Options clearCacheQuestion() {
    ConfirmDialog::Options options;
    options.title = QStringLiteral("清空缓存");
    // The text lists what goes and says the login stays; the deleting itself happens in
    // AccountTabState::clearCache once this is confirmed.
    options.text = QStringLiteral(
        "确认要清空当前账号全部本地缓存吗？\n\n"
        "将清除：历史对话、智能体、自动化、我的自选、积分配置、MCP 配置等业务数据。\n"
        "下次进入对应页面会从服务器重新拉取数据，账号登录状态不会退出。");
    options.confirmText = QStringLiteral("确认清空");
    options.confirmFilled = true;
    options.dismissible = false;
    return options;
}

}  // namespace

// ---- AccountTabPage ----

AccountTabPage::AccountTabPage(QWidget *parent) : AccountTabView(parent) {
    setObjectName(QStringLiteral("AccountTabPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The content scrolls only vertically: the horizontal bar is off, and setWidgetResizable makes
    // the content take the viewport's width.
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills a background, so the page's own background shows
    // through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    // Sections sit 16 px apart, with 24 px left below the last card at the scroll end.
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(16);
    // The order of these calls is the order on screen; buildProfileHeader also builds the account
    // card into the header.
    col->addWidget(buildProfileHeader(content));
    col->addLayout(buildQuickPanel(content));
    col->addLayout(buildMenuBlock(content));
    // The final stretch keeps the sections at the top when the page is taller than its content.
    col->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    outer->addWidget(scroll);

    // watchProviders creates state_, so it has to run before the singleShot below, which is
    // connected to state_; it also fills the profile and the card once from the providers' current
    // state.
    watchProviders();
    // After the first frame: the first credit refresh of this page, once.
    QTimer::singleShot(0, state_, &AccountTabState::start);
}

// 1. The profile header: avatar, name, id line and "退出登录"; the account card lies over its wave.
AccountHeaderSection *AccountTabPage::buildProfileHeader(QWidget *content) {
    // AccountHeaderSection paints its gradient down to its card's top plus an overlap, so the card
    // built below appears to sit on the wave.
    auto *header = new AccountHeaderSection(content);
    auto *headCol = new QVBoxLayout(header);
    headCol->setContentsMargins(16, 16, 16, 0);
    headCol->setSpacing(20);
    auto *profile = new QHBoxLayout();
    profile->setSpacing(14);
    avatar_ = new AccountAvatar(header);
    profile->addWidget(avatar_);
    auto *who = new QVBoxLayout();
    who->setSpacing(4);
    // The header is blue in both themes, so what lies on it keeps one colour.
    const auto headerStyle = ShellPalette::AccountHeaderStyle::of(Brightness::light);
    name_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                           fixedColor(headerStyle.content), header);
    id_ =
        new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption), fixedColor(headerStyle.contentMuted), header);
    who->addWidget(name_);
    who->addWidget(id_);
    profile->addLayout(who, 1);
    // refreshProfile sets this pill's visibility: it shows only while a user is signed in.
    logout_ =
        new StyledButton(ShellPalette::accountPill(AppIcons::named(0xe9ba), headerStyle.pillFill, headerStyle.content),
                         QStringLiteral("退出登录"), header);
    // The click only forwards the view's logoutRequested; the page neither asks nor signs anyone
    // out itself.
    connect(logout_, &QAbstractButton::clicked, this, &AccountTabView::logoutRequested);
    profile->addWidget(logout_, 0, Qt::AlignVCenter);
    headCol->addLayout(profile);
    // AccountHeaderSection::paintEvent measures the end of its gradient from header->card, so the
    // card is stored there as well as added to the layout.
    header->card = buildAccountCard(header);
    headCol->addWidget(header->card);
    return header;
}

// 2. The account card, over the wave: the spinner until an account is known, then the balance.
QWidget *AccountTabPage::buildAccountCard(QWidget *header) {
    // The card's colours come from the light style in both themes.
    const auto cardStyle = ShellPalette::AccountCardStyle::of(Brightness::light);
    // cardBody has no parent here; it is handed to the AppSurface built at the end of this method.
    auto *cardBody = new QWidget;
    auto *cardCol = new QVBoxLayout(cardBody);
    cardCol->setContentsMargins(0, 0, 0, 0);
    // The loading row and cardBody_ share one column; refreshCard shows exactly one of them, the
    // loading row while no credit account is known.
    cardLoading_ = newCardLoadingRow(cardBody);
    cardCol->addWidget(cardLoading_);
    cardBody_ = new QWidget(cardBody);
    auto *bodyCol = new QVBoxLayout(cardBody_);
    bodyCol->setContentsMargins(0, 0, 0, 0);
    bodyCol->setSpacing(10);
    auto *top = new QHBoxLayout();
    // Nothing is connected to this pill's click; it only labels the balance.
    top->addWidget(new StyledButton(
        ShellPalette::accountPill(AppIcons::named(0xe8e0), cardStyle.balancePillFill, cardStyle.accent),
        QStringLiteral("可用积分"), cardBody_));
    top->addStretch(1);
    recharge_ =
        new StyledButton(ShellPalette::accountPill(AppIcons::named(0xe145), cardStyle.accent, cardStyle.onAccent),
                         QStringLiteral("充值"), cardBody_);
    // 充值 asks for the account centre overlay without naming a tab.
    connect(recharge_, &QAbstractButton::clicked, this,
            [this] { Q_EMIT overlayRequested(OverlayRequest{.overlay = Overlay::accountCenter}); });
    top->addWidget(recharge_);
    bodyCol->addLayout(top);
    auto *amountRow = new QHBoxLayout();
    amountRow->setSpacing(6);
    // The amount starts empty until refreshCard fills it; Qt::ElideNone keeps the number whole
    // instead of cutting it.
    amount_ = new AppNumText(QString(), 30, AppFonts::kBold, tokenOf(AppColors::textPrimary), Qt::ElideNone,
                             std::nullopt, cardBody_);
    amountRow->addWidget(amount_, 0, Qt::AlignBottom);
    auto *unit = new StyledText(QStringLiteral("积分"), AppFonts::ui(AppFonts::Size::compact),
                                tokenOf(AppColors::textSecondary), cardBody_);
    amountRow->addWidget(unit, 0, Qt::AlignBottom);
    amountRow->addStretch(1);
    bodyCol->addLayout(amountRow);
    // frozenPill_ wraps the frozen button with a trailing stretch so the pill keeps its own width
    // at the left; refreshCard hides the whole wrapper when nothing is frozen.
    frozenPill_ = new QWidget(cardBody_);
    auto *frozenRow = new QHBoxLayout(frozenPill_);
    frozenRow->setContentsMargins(0, 0, 0, 0);
    frozen_ =
        new StyledButton(ShellPalette::accountPill(AppIcons::named(0xe897), cardStyle.frozenPillFill, cardStyle.frozen),
                         QString(), frozenPill_);
    frozenRow->addWidget(frozen_);
    frozenRow->addStretch(1);
    bodyCol->addWidget(frozenPill_);
    cardCol->addWidget(cardBody_);
    // The card is wrapped in an AppSurface parented to the header, and that surface is what the
    // caller stores in header->card.
    return new AppSurface(cardBody, QMarginsF(18, 16, 18, 16), AppSurfaceType::base, 16, header);
}

// 3. The quick panel: the overlays' shortcut tiles, in the order of their table, spread evenly.
QLayout *AccountTabPage::buildQuickPanel(QWidget *content) {
    // Every MineEntry placed as a shortcut gets a tile, across all overlays in table order, each
    // with stretch 1 so the tiles share the row evenly.
    auto *quickBody = new QWidget;
    auto *quickRow = new QHBoxLayout(quickBody);
    quickRow->setContentsMargins(0, 0, 0, 0);
    for (const OverlayEntry &overlay : kOverlayTable) {
        for (const MineEntry &shortcut : overlay.mine) {
            if (shortcut.place != MineEntry::Place::shortcut) continue;
            auto *tile = new AccountShortcutTile(AppIcons::named(shortcut.glyph), QString::fromUtf16(shortcut.label),
                                                 shortcut.tile(), quickBody);
            // The click lambda holds references to the table's entries rather than copies, so
            // kOverlayTable must outlive the tile; it requests that overlay opened on the entry's
            // tab.
            connect(tile, &QAbstractButton::clicked, this, [this, &overlay, &shortcut] {
                Q_EMIT overlayRequested(OverlayRequest{.overlay = overlay.overlay, .tab = shortcut.tab});
            });
            quickRow->addWidget(tile, 1);
            // shortcuts_ keeps the tiles in on-screen order for shortcutButtons().
            shortcuts_ << tile;
        }
    }
    auto *quickCard = new AppSurface(quickBody, QMarginsF(8, 14, 8, 10), AppSurfaceType::base, 16, content);
    // The 16 px side margins match those of the header's own column.
    auto *quickWrap = new QHBoxLayout();
    quickWrap->setContentsMargins(16, 0, 16, 0);
    quickWrap->addWidget(quickCard);
    return quickWrap;
}

// 4. The menu block: 主题设置 with the theme switch, 隐私政策, the overlays' rows (连接管理) and
// 清空缓存.
QLayout *AccountTabPage::buildMenuBlock(QWidget *content) {
    auto *menuBody = new QWidget;
    auto *menuCol = new QVBoxLayout(menuBody);
    menuCol->setContentsMargins(0, 0, 0, 0);
    menuCol->setSpacing(0);
    // theme_ is created without a parent; AccountMenuRow reparents its trailing widget to the row.
    theme_ = new ThemeSwitchPill;
    const auto icons = ShellPalette::MenuIconStyle::of(Brightness::light);
    // The tile colours come from the light menu icon style in both themes.
    auto *themeRow =
        new AccountMenuRow(AppIcons::named(0xe40a), QStringLiteral("主题设置"), icons.theme, theme_, menuBody);
    auto *privacyRow =
        new AccountMenuRow(AppIcons::glyph(58380), QStringLiteral("隐私政策"), icons.privacy, nullptr, menuBody);
    // menuRows_ ends up holding every row in display order: theme, privacy, the table's menu rows,
    // then 清空缓存.
    menuRows_ = {themeRow, privacyRow};
    for (const OverlayEntry &overlay : kOverlayTable) {
        for (const MineEntry &entry : overlay.mine) {
            if (entry.place != MineEntry::Place::menuRow) continue;
            auto *row = new AccountMenuRow(AppIcons::named(entry.glyph), QString::fromUtf16(entry.label),
                                           icons.*entry.tone, nullptr, menuBody);
            connect(row, &QAbstractButton::clicked, this, [this, &overlay, &entry] {
                Q_EMIT overlayRequested(OverlayRequest{.overlay = overlay.overlay, .tab = entry.tab});
            });
            menuRows_ << row;
        }
    }
    auto *clearRow =
        new AccountMenuRow(AppIcons::named(0xe16c), QStringLiteral("清空缓存"), icons.clearCache, nullptr, menuBody);
    menuRows_ << clearRow;
    // A divider goes before each row except the theme row, which comes first, so lines fall only
    // between rows; four rows get three dividers.
    for (QAbstractButton *row : std::as_const(menuRows_)) {
        if (row != themeRow) menuCol->addWidget(accountMenuDivider(menuBody));
        menuCol->addWidget(row);
    }
    connect(privacyRow, &QAbstractButton::clicked, this, &AccountTabView::privacyPolicyRequested);
    // 清空缓存 goes through confirmClearCache, which asks before anything is deleted.
    connect(clearRow, &QAbstractButton::clicked, this, &AccountTabPage::confirmClearCache);
    auto *menuCard = new AppSurface(menuBody, QMarginsF(0, 4, 0, 4), AppSurfaceType::base, 16, content);
    auto *menuWrap = new QHBoxLayout();
    menuWrap->setContentsMargins(16, 0, 16, 0);
    menuWrap->addWidget(menuCard);
    return menuWrap;
}

// The profile follows the user and the card the credit account; the state refreshes the credit
// and clears the cache, and the page tells how the clear went.
void AccountTabPage::watchProviders() {
    // refreshProfile and refreshCard read the notifiers' current state each time, so they need
    // nothing from the signal.
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, &AccountTabPage::refreshProfile);
    connect(&CreditAccountNotifier::instance(), &CreditAccountNotifier::changed, this, &AccountTabPage::refreshCard);
    AccountTabDeps deps;
    // This lambda is what AccountTabState awaits in confirmAndClearCache; the dialog gets the page
    // as a QPointer.
    deps.confirmClear = [this] { return ConfirmDialog::ask(QPointer<QWidget>(this), clearCacheQuestion()); };
    // state_ is a child of the page, so it lives no longer than the page.
    state_ = new AccountTabState(std::move(deps), this);
    // removed is the item count returned by LocalCache::clearUserCache.
    connect(state_, &AccountTabState::cacheCleared, this, [this](int removed) {
        MessageBar::show(this, QStringLiteral("已清空缓存（删除 %1 项），下拉页面刷新数据").arg(removed));
    });
    // A failure stays 4000 ms; the success message uses MessageBar's default time.
    connect(state_, &AccountTabState::cacheClearFailed, this,
            [this] { MessageBar::show(this, QStringLiteral("清空缓存失败"), std::chrono::milliseconds(4000)); });
    // The providers may already hold a user and an account before any changed signal, so both
    // parts are filled once here.
    refreshProfile();
    refreshCard();
}

bool AccountTabPage::creditInitialized() const {
    return state_->creditInitialized();
}

// These three are recomputed from the user notifier on each call, with the same rules
// refreshProfile writes into the widgets.
QString AccountTabPage::displayName() const {
    return AccountTabRules::displayName(UserNotifier::instance().state());
}

QString AccountTabPage::avatarText() const {
    return AccountTabRules::avatarText(UserNotifier::instance().state());
}

QString AccountTabPage::idLine() const {
    return AccountTabRules::idLine(UserNotifier::instance().state());
}

// isVisibleTo(this) tells whether the widget would show if the page were shown, so tests can check
// it without showing a window.
bool AccountTabPage::showsLogout() const {
    return logout_->isVisibleTo(this);
}

bool AccountTabPage::showsCardSpinner() const {
    return cardLoading_->isVisibleTo(this);
}

// The text refreshCard last set; empty before any account was known.
QString AccountTabPage::availableText() const {
    return amount_->text();
}

// A hidden pill can still hold an older label, so its visibility decides before the text is read.
QString AccountTabPage::frozenText() const {
    if (!frozenPill_->isVisibleTo(this)) return {};
    return frozen_->text();
}

// Without a user the texts fall back to 未登录, "?" and the login hint, and the logout pill hides.
void AccountTabPage::refreshProfile() {
    avatar_->setLetter(avatarText());
    name_->setText(displayName());
    id_->setText(idLine());
    logout_->setVisible(UserNotifier::instance().state().has_value());
}

// Without an account only the spinner row shows and the amount and frozen texts keep whatever they
// held; with one, e.g. available 12.5 and frozen 0, the amount reads 12.50 and the pill hides.
void AccountTabPage::refreshCard() {
    const auto &account = CreditAccountNotifier::instance().state();
    cardLoading_->setVisible(!account);
    cardBody_->setVisible(bool(account));
    if (!account) return;
    amount_->setText(AccountTabRules::amountText(account->available));
    // Only a positive frozen amount shows the pill; zero or less hides it.
    const bool frozen = account->frozen > 0;
    frozenPill_->setVisible(frozen);
    if (frozen) frozen_->setText(AccountTabRules::frozenLabel(account->frozen));
}

// A click handler cannot await, so the task is handed to detach; the state's guard ends it if the
// page or the user goes meanwhile.
void AccountTabPage::confirmClearCache() {
    detach(state_->confirmAndClearCache());
}
