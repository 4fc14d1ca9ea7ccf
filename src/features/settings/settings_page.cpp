/*
 * Builds the settings overlay: a user block whose name area swaps between viewing and editing, a
 * theme section, and a system section with four switches, a password row and a cache-clear row,
 * all scrolled inside a BaseDialog. The constructor fills the default dependencies, builds every
 * section into one content widget, wraps it in the frame, and only then wires the widgets to a
 * SettingsState it creates. Taps go from the widgets into SettingsState. Its changed signal and
 * the theme notifier drive sync, and the user notifier drives syncUser, which write the state back
 * into the widgets. A top-level stack shows the loading layer at index 0 while the state is
 * loading, and the dialog at index 1 after that.
 */
#include "features/settings/settings_page.h"

#include "data/providers/user_notifier.h"
#include "design/theme/theme_mode_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/settings_icons.h"
#include "design/tokens/settings_palette.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/modal_card.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toggle_switch.h"
#include "features/notices/channel_controls.h"
#include "features/notices/email_bind_dialog.h"
#include "features/settings/change_password_dialog.h"
#include "features/settings/settings_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Body of the default clear-cache confirmation. It lists the local business caches that get
// removed and says the account stays signed in.
const QString kClearText = QStringLiteral(
    "确认要清空当前账号全部本地缓存吗？\n\n将清除：本地历史对话缓存、智能体列表缓存、自动化任务/"
    "模板缓存、我的自选缓存、"
    "积分缓存等本地业务缓存。\n下次进入对应页面会从服务器重新加载数据，或在后台静默刷新后立即展示，账号登录状态不会退出"
    "。");

// The dimmed layer with a spinner shown until the stored switches are read.
class LoadingLayer : public QWidget {
public:
    // A column layout holding one ring spinner (size 28, brand blue), centred on the dimmed
    // background that paintEvent draws.
    explicit LoadingLayer(QWidget *parent) : QWidget(parent) {
        auto *col = new QVBoxLayout(this);
        col->addWidget(new ArcSpinner(ArcSpinnerStyle::ring(28, fixedColor(AppColors::brandBlue())), this), 0,
                       Qt::AlignCenter);
    }

protected:
    // Fills the whole layer with the dim colour. The spinner child paints on top of it.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), SettingsPalette::dimLayer());
    }
};

// A rounded box that groups rows, with a thin line between them.
class SectionBox : public QWidget {
public:
    // Margins of 16 left/right and 4 top/bottom, with zero spacing, so each divider sits directly
    // against the rows around it.
    explicit SectionBox(QWidget *parent) : QWidget(parent) {
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(16, 4, 16, 4);
        col_->setSpacing(0);
    }
    // Puts a 1-pixel divider before every row except the first, so three rows give row, line, row,
    // line, row. The dividers paint nothing themselves; they are recorded so paintEvent can colour
    // their geometry.
    void addRow(QWidget *row) {
        if (col_->count() > 0) {
            auto *line = new QWidget(this);
            line->setFixedHeight(1);
            line->setObjectName(QStringLiteral("SettingsDivider"));
            dividers_ << line;
            col_->addWidget(line);
        }
        col_->addWidget(row);
    }

protected:
    // Reads the section style for the widget's current brightness on each paint, so a theme switch
    // recolours the box on its next repaint. The half-pixel inset keeps the 1-pixel border on
    // whole pixels. Each divider is filled from its layout geometry.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto style = SettingsPalette::SectionStyle::of(AppTheme::brightnessOf(this));
        p.setPen(QPen(style.border, 1));
        p.setBrush(style.fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
        for (QWidget *line : std::as_const(dividers_)) p.fillRect(line->geometry(), style.divider);
    }

private:
    QVBoxLayout *col_;
    // Dividers in the order they were added; only paintEvent reads them.
    QList<QWidget *> dividers_;
};

// Compact semi-bold heading in the secondary text colour, owned by `parent`.
StyledText *sectionHeading(const QString &text, QWidget *parent) {
    return new StyledText(text, AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                          tokenOf(AppColors::textSecondary), parent);
}

// A title with a smaller explanation below it and a control on the right.
class SettingsRow : public QWidget {
public:
    // The text column gets stretch 1, so the control keeps its size hint at the right edge. The
    // explanation wraps, so a long explanation makes the row taller instead of wider.
    SettingsRow(const QString &title, const QString &explanation, QWidget *control, QWidget *parent) : QWidget(parent) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(3);
        texts->addWidget(new StyledText(title, AppFonts::ui(AppFonts::Size::body, AppFonts::kMedium),
                                        tokenOf(AppColors::textPrimary), this));
        explanation_ =
            new StyledText(explanation, AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), this);
        explanation_->setWrap(true);
        texts->addWidget(explanation_);
        row->addLayout(texts, 1);
        // The controls are created without a parent (switches, theme control, accent buttons), and
        // this row takes ownership of them.
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter);
    }
    // buildSystemSection keeps this for the e-mail row so syncUser can rewrite the text later.
    StyledText *explanation() const { return explanation_; }

private:
    StyledText *explanation_;
};

}  // namespace

// The order matters. fillDefaultDeps must run before connectState, because SettingsState copies
// deps_.state when it is created. connectState comes last because its final sync touches every
// widget built above.
SettingsPage::SettingsPage(QWidget *parent, Deps deps) : OverlayPage(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("SettingsPage"));
    fillDefaultDeps();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(10);
    buildUserBlock(content, col);
    buildThemeSection(content, col);
    buildSystemSection(content, col);
    buildFrame(content);
    connectState();
}

// Fills only the callbacks the caller left empty. The e-mail binding default holds a QPointer, so
// a call that arrives after the page is gone does nothing. The clear default opens a confirmation
// that cannot be dismissed, so the user must answer it.
void SettingsPage::fillDefaultDeps() {
    if (!deps_.state.openEmailBind) {
        QPointer<SettingsPage> self(this);
        deps_.state.openEmailBind = [self](std::function<void()> onBound) {
            if (self) EmailBindDialog::openOver(self, std::move(onBound));
        };
    }
    if (!deps_.confirmClear) {
        deps_.confirmClear = [](QPointer<QWidget> context) -> QCoro::Task<bool> {
            return ConfirmDialog::ask(context, ConfirmDialog::Options{.title = QStringLiteral("清空缓存"),
                                                                      .text = kClearText,
                                                                      .confirmText = QStringLiteral("确认清空"),
                                                                      .dismissible = false});
        };
    }
}

// nameStack_ page 0 is the viewing layout (name, edit button, username) and page 1 is the editing
// layout (line edit, save, cancel). sync picks the page from isEditing. The fixed height of 52
// keeps the row from changing height when the pages swap.
void SettingsPage::buildUserBlock(QWidget *content, QVBoxLayout *col) {
    auto *userRow = new QHBoxLayout();
    userRow->setSpacing(16);
    avatar_ = new AvatarView(deps_.loadPicture, content);
    userRow->addWidget(avatar_, 0, Qt::AlignVCenter);
    nameStack_ = new QStackedWidget(content);
    auto *viewing = new QWidget(nameStack_);
    auto *viewCol = new QVBoxLayout(viewing);
    viewCol->setContentsMargins(0, 0, 0, 0);
    viewCol->setSpacing(4);
    auto *nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    name_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                           tokenOf(AppColors::textPrimary), viewing);
    nameRow->addWidget(name_);
    edit_ = new StyledButton(ButtonStyles::glyph(SettingsIcons::glyph(SettingsIcons::kEdit), 16,
                                                 ButtonStyles::toneOf(AppColors::textTertiary)),
                             viewing);
    edit_->setToolTip(QStringLiteral("修改昵称"));
    nameRow->addWidget(edit_, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    viewCol->addLayout(nameRow);
    username_ =
        new StyledText(QString(), AppFonts::number(AppFonts::Size::compact), tokenOf(AppColors::textTertiary), viewing);
    viewCol->addWidget(username_);
    nameStack_->addWidget(viewing);
    auto *editing = new QWidget(nameStack_);
    auto *editRow = new QHBoxLayout(editing);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(8);
    editor_ = new QLineEdit(editing);
    editor_->setObjectName(QStringLiteral("NicknameEditor"));
    editor_->setPlaceholderText(QStringLiteral("请输入昵称"));
    // Same cap of 20 that SettingsState::setNicknameText applies, so typed text and state text
    // agree.
    editor_->setMaxLength(settingsrules::kNicknameMaxLength);
    editor_->setFont(AppFonts::ui(AppFonts::Size::body));
    editor_->setMinimumHeight(36);
    editRow->addWidget(editor_, 1);
    saveName_ = new StyledButton(ButtonStyles::glyph(SettingsIcons::glyph(SettingsIcons::kCheck), 22,
                                                     [](Brightness) { return AppColors::green(); }),
                                 editing);
    saveName_->setToolTip(QStringLiteral("保存"));
    cancelName_ = new StyledButton(ButtonStyles::glyph(SettingsIcons::glyph(SettingsIcons::kClose), 22,
                                                       [](Brightness) { return AppColors::red(); }),
                                   editing);
    cancelName_->setToolTip(QStringLiteral("取消"));
    editRow->addWidget(saveName_);
    editRow->addWidget(cancelName_);
    nameStack_->addWidget(editing);
    nameStack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameStack_->setFixedHeight(52);
    userRow->addWidget(nameStack_, 1, Qt::AlignVCenter);
    col->addLayout(userRow);
    col->addSpacing(10);
}

void SettingsPage::buildThemeSection(QWidget *content, QVBoxLayout *col) {
    col->addWidget(sectionHeading(QStringLiteral("界面设置"), content));
    auto *look = new SectionBox(content);
    // false means light and true means dark. The initial false is only a placeholder until sync
    // applies darkSelected. The change callback is attached later, in connectState.
    theme_ = new AppSegmented<bool>({{false, QStringLiteral("浅色")}, {true, QStringLiteral("深色")}}, false, {});
    theme_->setFixedWidth(160);
    look->addRow(new SettingsRow(QStringLiteral("主题模式"), QStringLiteral("选择浅色或深色界面风格"), theme_, look));
    col->addWidget(look);
    col->addSpacing(10);
}

// The switches, the password and the cache.
void SettingsPage::buildSystemSection(QWidget *content, QVBoxLayout *col) {
    col->addWidget(sectionHeading(QStringLiteral("系统设置"), content));
    auto *system = new SectionBox(content);
    struct SwitchRow {
        const char *title;
        const char *explanation;
    };
    // The array order fixes the indices of switches_: 0 system notify, 1 e-mail, 2 tray, 3 auto
    // start. The accessors, connectState and sync all rely on these indices. The e-mail
    // explanation is empty here because syncUser fills it.
    const SwitchRow rows[4] = {{"系统通知", "任务完成、失败时推送原生通知"},
                               {"邮件通知", ""},
                               {"托盘驻留", "关闭窗口时最小化至系统托盘"},
                               {"开机自启", "系统启动时自动运行"}};
    for (int i = 0; i < 4; ++i) {
        switches_[i] = new ToggleSwitch();
        auto *row = new SettingsRow(QString::fromUtf8(rows[i].title), QString::fromUtf8(rows[i].explanation),
                                    switches_[i], system);
        // Kept so the explanation can follow the signed-in user's e-mail.
        if (i == 1) emailLine_ = row->explanation();
        system->addRow(row);
    }
    // Created without a parent; the SettingsRow below reparents it.
    password_ = new AccentButton(QStringLiteral("修改"), AccentButton::Look::text, fixedColor(AppColors::brandBlue()));
    password_->setHeight(30);
    system->addRow(
        new SettingsRow(QStringLiteral("修改密码"), QStringLiteral("修改当前账号登录密码"), password_, system));
    clear_ = new AccentButton(QStringLiteral("清空"), AccentButton::Look::text, fixedColor(AppColors::red()));
    clear_->setGlyph(SettingsIcons::glyph(SettingsIcons::kCleaning));
    clear_->setHeight(30);
    system->addRow(new SettingsRow(QStringLiteral("清空缓存"),
                                   QStringLiteral("清除本地业务缓存，数据将从服务器重新加载"), clear_, system));
    col->addWidget(system);
    col->addStretch(1);
}

// The scrolled content inside the dialog frame, over the loading layer until the switches are read.
void SettingsPage::buildFrame(QWidget *content) {
    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll->setObjectName(QStringLiteral("SettingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on

    // Index 0 is the loading layer and index 1 is the dialog; showsLoadingLayer and sync depend on
    // that order. The stack is not in a layout, so resizeEvent sizes it.
    stack_ = new QStackedWidget(this);
    stack_->addWidget(new LoadingLayer(stack_));
    // The close button only emits closeRequested, leaving hiding to whoever listens. A tap on the
    // dim area does not close the dialog.
    dialog_ = new BaseDialog(BaseDialog::Options{.title = QStringLiteral("设置"),
                                                 .iconGlyph = SettingsIcons::glyph(SettingsIcons::kSettings),
                                                 .onClose = [this] { Q_EMIT closeRequested(); },
                                                 .body = scroll,
                                                 .width = kWidth,
                                                 .height = kHeight,
                                                 .footerText = std::nullopt,
                                                 .dimTapCloses = false},
                             stack_);
    stack_->addWidget(dialog_);
}

// SettingsState already read the stored switches and emitted changed inside its constructor,
// before any connection existed, so the explicit syncUser and sync at the end bring the widgets up
// to date. The editor text is set before textChanged is connected, so this first fill is not
// echoed back into the state.
void SettingsPage::connectState() {
    state_ = new SettingsState(deps_.state, this);
    SettingsState *st = state_;
    editor_->setText(st->nicknameText());

    // Each connection uses st as its context object, so the connection is dropped when the state
    // object is destroyed.
    connect(edit_, &QAbstractButton::clicked, st, [st] { st->startEditNickname(); });
    connect(editor_, &QLineEdit::textChanged, st, [st](const QString &text) { st->setNicknameText(text); });
    connect(editor_, &QLineEdit::returnPressed, st, [st] { st->saveNickname(); });
    connect(saveName_, &QAbstractButton::clicked, st, [st] { st->saveNickname(); });
    connect(cancelName_, &QAbstractButton::clicked, st, [st] { st->cancelEditNickname(); });
    theme_->setOnChanged([st](bool dark) { st->setDarkMode(dark); });
    connect(switches_[0], &ToggleSwitch::requested, st, [st](bool on) { st->setSystemNotify(on); });
    // setEmailNotify is a coroutine. detach starts it without waiting, and it carries on after its
    // server call answers.
    connect(switches_[1], &ToggleSwitch::requested, st, [st](bool on) { detach(st->setEmailNotify(on)); });
    connect(switches_[2], &ToggleSwitch::requested, st, [st](bool on) { st->setTrayResident(on); });
    connect(switches_[3], &ToggleSwitch::requested, st, [st](bool on) { st->setAutoStart(on); });
    connect(password_, &QAbstractButton::clicked, this, [this] { openPasswordForm(); });
    connect(clear_, &QAbstractButton::clicked, this, &SettingsPage::confirmClearCache);
    // A state change and a theme change both rerun the full sync. A user change reruns only the
    // user block and the e-mail explanation.
    connect(st, &SettingsState::changed, this, &SettingsPage::sync);
    connect(&UserNotifier::instance(), &UserNotifier::changed, this, &SettingsPage::syncUser);
    connect(&ThemeModeNotifier::instance(), &ThemeModeNotifier::changed, this, &SettingsPage::sync);
    syncUser();
    sync();
}

// The stack is not managed by a layout, so it is stretched over the whole page by hand.
void SettingsPage::resizeEvent(QResizeEvent *) {
    stack_->setGeometry(rect());
}

bool SettingsPage::showsLoadingLayer() const {
    return stack_->currentIndex() == 0;
}

// Copies the whole state into the widgets on every change. The editor is rewritten only when its
// text differs, which avoids a needless textChanged round trip into setNicknameText. Focus is
// taken only while the page is visible.
void SettingsPage::sync() {
    const SettingsState &st = *state_;
    stack_->setCurrentIndex(st.isLoading() ? 0 : 1);
    nameStack_->setCurrentIndex(st.isEditing() ? 1 : 0);
    if (editor_->text() != st.nicknameText()) editor_->setText(st.nicknameText());
    if (st.isEditing() && isVisible()) editor_->setFocus();
    theme_->setSelected(st.darkSelected());
    switches_[0]->setOn(st.systemNotify());
    switches_[1]->setOn(st.emailNotify());
    switches_[2]->setOn(st.trayResident());
    switches_[3]->setOn(st.autoStart());
}

// Signed out, this shows the name "用户", the line "已登录", an empty avatar path and the unbound
// e-mail explanation. For the nickname "alice", the avatar letter is "A".
void SettingsPage::syncUser() {
    const auto &user = UserNotifier::instance().state();
    const QString name = settingsrules::shownName(user);
    name_->setText(name);
    username_->setText(settingsrules::usernameLine(user));
    avatar_->setPicture(user ? user->avatar : QString(), settingsrules::avatarLetter(name));
    emailLine_->setText(settingsrules::emailExplanation(user));
}

QString SettingsPage::shownName() const {
    return name_->text();
}
QString SettingsPage::usernameText() const {
    return username_->text();
}
QAbstractButton *SettingsPage::editButton() const {
    return edit_;
}
QAbstractButton *SettingsPage::saveNicknameButton() const {
    return saveName_;
}
QAbstractButton *SettingsPage::cancelNicknameButton() const {
    return cancelName_;
}
QString SettingsPage::emailExplanationText() const {
    return emailLine_->text();
}

// Opens the password form over the top-level window, using the network client from the
// dependencies, and puts focus in its current field. The dialog is returned so callers can drive
// it.
ChangePasswordDialog *SettingsPage::openPasswordForm() {
    auto *dialog = new ChangePasswordDialog(window(), deps_.state.client);
    dialog->closeWith(this);
    dialog->open();
    dialog->currentField()->setFocus();
    return dialog;
}

// Starts the question-and-clear coroutine and returns at once.
void SettingsPage::confirmClearCache() {
    detach(askAndClear());
}

// Only a yes from the confirm callback reaches doClearCache; a no returns with nothing changed.
// The answer is awaited through a guard bound to this page.
QCoro::Task<> SettingsPage::askAndClear() {
    CoroGuard guard(this);
    const auto confirm = deps_.confirmClear;  // outlives the page if it goes meanwhile
    const QPointer<QWidget> context(this);
    const bool yes = co_await guard(confirm(context));
    if (!yes) co_return;
    state_->doClearCache();
}
