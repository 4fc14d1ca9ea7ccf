/*
 * Builds the login window's widgets once and keeps them in step with a LoginController that the
 * page owns as a child. The layout has a window strip, then a scroll area. The scroll area holds a
 * centred column with the logo, an optional mode switch, a card with a stacked password form and
 * WeChat form plus an error banner, the agreement row and a risk footer. A message bar floats over
 * the page. Fields and check boxes forward their input to the controller. Its changed signal runs
 * sync(), which copies all controller state back into the widgets, and its message signal shows
 * the bar. CaptchaBox draws a spinner, the decoded captcha, a refresh glyph or a tap-to-load text,
 * and reports clicks as tapped.
 */
#include "features/auth/login_page.h"

#include "app/router/app_router.h"
#include "data/config/app_config.h"
#include "data/network/dio_client.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/auth_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_check_box.h"
#include "design/widgets/app_input.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/app_surface.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/focus_ring.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/auth/wechat_result.h"
#include "features/legal/legal_pages.h"
#include "platform/web_module.h"
#include "platform/window_controller.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Text that acts on a click: the agreement sentence toggles the box, the titles open the pages.
// A link also takes the focus by Tab and opens its page on Enter or Space.
class ClickText : public StyledText {
public:
    // A text kind reacts only to the mouse; a link can also take focus and shows a focus ring.
    enum class Kind { text, link };
    ClickText(const QString &text, ColorToken color, std::function<void()> onClick, QWidget *parent,
              Kind kind = Kind::text)
        : StyledText(text, AppFonts::ui(AppFonts::Size::caption), std::move(color), parent),
          onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        if (kind == Kind::link) {
            setFocusPolicy(Qt::StrongFocus);
            FocusRing::install(this);
        }
    }

protected:
    // Fires only when the left button is released inside the widget, so a press dragged out of it
    // does nothing.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }
    void keyPressEvent(QKeyEvent *event) override {
        const int key = event->key();
        // Only a widget that takes focus reacts, which the constructor grants to links. A key with
        // any modifier, such as Shift+Space, goes on to StyledText unhandled.
        if (focusPolicy() != Qt::NoFocus && event->modifiers() == Qt::NoModifier &&
            (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && onClick_) {
            // Accepted so the key does not also reach the parent widgets.
            event->accept();
            onClick_();
            return;
        }
        StyledText::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *event) override {
        StyledText::paintEvent(event);
        // The ring is painted over the text only while FocusRing says it should show.
        if (!FocusRing::shows(this)) return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 0, this);
    }

private:
    // May be empty; both the mouse and the key handler test it, so an empty one makes the text
    // inert.
    std::function<void()> onClick_;
};

}  // namespace

// ---------------------------------------------------------------- captcha box

CaptchaBox::CaptchaBox(QWidget *parent) : QWidget(parent), spin_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("CaptchaBox"));
    const auto style = AuthPalette::CaptchaBoxStyle::of(Brightness::light);  // the sizes: one for both
    // Fixing the size here lets buildPasswordForm read it and pass it to the captcha input as both
    // its minimum and maximum.
    setFixedSize(style.width, style.height);
    setCursor(Qt::PointingHandCursor);
    // One full turn every 900 ms; a loop count of -1 repeats until setState stops it.
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    // Each animation step stores the angle and repaints, and paintEvent turns the arc by it.
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toReal();
        update();
    });
}

// Called from sync on every controller change. Loading wins over any image. Otherwise an empty URI
// shows the load text, an undecodable one the refresh glyph, and a decodable one the picture.
void CaptchaBox::setState(bool loading, const QString &dataUri) {
    if (loading) {
        shows_ = Shows::spinner;
        spin_->start();
    } else {
        spin_->stop();
        if (dataUri.isEmpty()) {
            shows_ = Shows::loadText;
        } else {
            // The picture is the Base64 text after the last comma of the data URI.
            const QByteArray base64 = dataUri.mid(dataUri.lastIndexOf(QLatin1Char(',')) + 1).toLatin1();
            // The picture is decoded again on each call, because sync calls this for every change,
            // not only for a new captcha.
            image_ = QImage::fromData(QByteArray::fromBase64(base64));
            shows_ = image_.isNull() ? Shows::refreshIcon : Shows::image;
        }
    }
    update();
}

void CaptchaBox::mouseReleaseEvent(QMouseEvent *event) {
    // The page answers tapped by asking the controller for a new captcha.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void CaptchaBox::paintEvent(QPaintEvent *) {
    // Colours follow the theme at paint time; the size was fixed from the light style in the
    // constructor.
    const auto style = AuthPalette::CaptchaBoxStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The half-pixel inset keeps the antialiased rounded edge inside the widget.
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    painter.fillPath(clip, style.fill);
    switch (shows_) {
        case Shows::spinner: {
            const qreal d = style.spinnerSize;
            painter.setPen(QPen(style.content, style.spinnerStroke, Qt::SolidLine, Qt::RoundCap));
            // QPainter angles are in sixteenths of a degree. With angle_ at 90 the arc starts at
            // -1440, and the growing negative start makes the arc turn clockwise.
            painter.drawArc(QRectF(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d), int(-angle_ * 16),
                            int(style.spinnerSpan * 16));
            break;
        }
        case Shows::image: {
            // Clipping to the rounded shape keeps the picture's corners inside the box.
            painter.setClipPath(clip);
            // The picture fits the box keeping its shape. A 240×80 picture in a 120×48 box becomes
            // 120×40, drawn at (0, 4).
            const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled),
                              image_);
            break;
        }
        case Shows::refreshIcon:
            painter.setFont(AppFonts::icons(style.iconSize));
            painter.setPen(style.content);
            painter.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(57398));
            break;
        case Shows::loadText:
            painter.setFont(AppFonts::ui(style.textSize));
            painter.setPen(style.content);
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("点击加载"));
            break;
    }
}

// ---------------------------------------------------------------- page

LoginPage::LoginPage(LoginType loginType, AppRouter &router, QWidget *parent)
    : LoginPage(loginType, router, LoginDeps{}, parent) {}

// The order of steps matters. The deps are completed before the controller takes them, the
// controller exists before addHeading asks hasModeSwitch, and all widgets exist before the tab
// order and connections are set.
LoginPage::LoginPage(LoginType loginType, AppRouter &router, LoginDeps deps, QWidget *parent)
    : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("LoginPage"));
    fillDefaultDeps(deps);
    // As a child of the page it is destroyed with it, which per the controller's contract aborts
    // its requests.
    controller_ = new LoginController(loginType, std::move(deps), this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildWindowStrip());
    // Stretch 1 gives the scroll area all height left after the fixed 48 px strip.
    root->addWidget(buildScroll(), 1);
    // The bar is a child outside the layout; showMessageBar and resizeEvent place it by hand.
    buildMessageBar();
    setReadingTabOrder();
    connectController();
    start();
}

// Tab goes as the page reads: the fields, 自动登录, the agreement box (ticked just before the
// button it enables), the sign-in button of the form shown, then the two documents. The window
// buttons take no Tab stop, as a title bar's do not.
void LoginPage::setReadingTabOrder() {
    const QList<QWidget *> order{username_->field(), password_->field(), captcha_->field(), autoLogin_,  agreeBox_,
                                 loginButton_,       wechatButton_,      agreementLink_,    privacyLink_};
    // Links each widget to the next: nine widgets give eight setTabOrder calls.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void LoginPage::fillDefaultDeps(LoginDeps &deps) {
    // The lambdas can outlive the page, so they act only while the QPointer still points to it.
    QPointer<LoginPage> self(this);
    if (!deps.goToMain) {
        // The sign-in starts a new stack: nothing of the old session stays below the home layout.
        deps.goToMain = [self] {
            if (self) self->router_.replaceAll(Route::mainLayout());
        };
    }
    if (!deps.openWeChat) {
        deps.openWeChat = [self](const QUrl &url) {
            // detach runs the dialog coroutine without this caller awaiting it.
            if (self) detach(self->openWeChatDialog(url));
        };
    }
}

QWidget *LoginPage::buildScroll() {
    auto *scroll = new QScrollArea(this);
    // No Tab stop of its own: Tab goes to the controls, which it scrolls into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Resizable content follows the viewport's width, so the stretches on both sides can centre
    // the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll);
    auto *content = new QWidget();
    content->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(content);
    outer->addStretch();
    outer->addWidget(buildColumn(content), 1);
    outer->addStretch();
    scroll->setWidget(content);
    return scroll;
}

// The brand, the mode switch, the card with the forms, the agreement and the risk footer.
QWidget *LoginPage::buildColumn(QWidget *content) {
    auto *column = new QWidget(content);
    column->setMaximumWidth(420);
    // The column stays between 360 and 420 px wide; the surplus width goes to the stretches.
    column->setMinimumWidth(360);
    auto *col = new QVBoxLayout(column);
    col->setSpacing(0);
    col->setContentsMargins(0, 24, 0, 24);
    // The stretches above and below centre the column vertically when the window is taller than
    // it.
    col->addStretch();
    addHeading(column, col);
    col->addWidget(new AppCard(buildCard(), column));
    col->addSpacing(16);
    col->addWidget(buildAgreementRow());
    col->addSpacing(16);
    col->addWidget(new AppRiskFooter(true, column));
    col->addStretch();
    return column;
}

// The logo with its accent line, and the mode switch where the page offers both ways.
void LoginPage::addHeading(QWidget *column, QVBoxLayout *col) {
    col->addWidget(new BrandLogo(BrandLogo::Options{.size = 52, .nameFontSize = 20, .sloganFontSize = 11}, column), 0,
                   Qt::AlignHCenter);
    col->addSpacing(12);
    auto *accent = new QWidget(column);
    accent->setFixedSize(32, 2);
    // The page is drawn in either theme from the same sheet; these keep one colour in both.
    const auto look = AuthPalette::LoginStyle::of(Brightness::light);
    accent->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:0.5 %2, stop:1 %1);")
            .arg(AuthPalette::css(AuthPalette::withAlpha(look.accent, 0)), AuthPalette::css(look.accent)));
    col->addWidget(accent, 0, Qt::AlignHCenter);
    col->addSpacing(24);
    // Without the switch, switch_ is never created, and sync and modeSwitch() test it for null.
    if (controller_->hasModeSwitch()) {
        switch_ = new AppSegmented<LoginMode>(
            {{LoginMode::password, QStringLiteral("账号密码")}, {LoginMode::wechat, QStringLiteral("微信扫码")}},
            LoginMode::password, [this](LoginMode m) { controller_->selectMode(m); }, column);
        col->addWidget(switch_);
        col->addSpacing(16);
    }
}

// The two forms and the error banner below them.
QWidget *LoginPage::buildCard() {
    const auto look = AuthPalette::LoginStyle::of(Brightness::light);
    auto *cardBody = new QWidget();
    auto *cardCol = new QVBoxLayout(cardBody);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(12);
    forms_ = new QStackedWidget(cardBody);
    // Index 0 is the password form and index 1 the WeChat form, the order sync relies on.
    forms_->addWidget(buildPasswordForm());
    forms_->addWidget(buildWeChatForm());
    cardCol->addWidget(forms_);
    errorBanner_ = new QWidget(cardBody);
    errorBanner_->setObjectName(QStringLiteral("LoginErrorBanner"));
    errorBanner_->setStyleSheet(
        QStringLiteral("#LoginErrorBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(AuthPalette::css(look.errorFill), AuthPalette::css(look.errorBorder)));
    auto *bannerRow = new QHBoxLayout(errorBanner_);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->addWidget(new IconView(AppIcons::glyph(58594), 16, fixedColor(look.error), errorBanner_), 0,
                         Qt::AlignTop);
    errorText_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact), fixedColor(look.error), errorBanner_);
    errorText_->setWrap(true);
    bannerRow->addWidget(errorText_, 1);
    // Shown only by sync, while the controller holds an error.
    errorBanner_->hide();
    cardCol->addWidget(errorBanner_);
    return cardBody;
}

void LoginPage::buildMessageBar() {
    const auto look = AuthPalette::LoginStyle::of(Brightness::light);
    messageBar_ = new QWidget(this);
    messageBar_->setObjectName(QStringLiteral("LoginMessageBar"));
    messageBar_->setStyleSheet(QStringLiteral("#LoginMessageBar { background: %1; border-radius: 8px; }")
                                   .arg(AuthPalette::css(look.successFill)));
    auto *barRow = new QHBoxLayout(messageBar_);
    barRow->setContentsMargins(16, 10, 16, 10);
    // The label has no member; showMessageBar finds it with findChild.
    barRow->addWidget(
        new StyledText(QString(), AppFonts::ui(AppFonts::Size::body), fixedColor(look.onSuccess), messageBar_));
    messageBar_->hide();
    messageTimer_ = new QTimer(this);
    // Single-shot: a new message restarts the timer, so the bar stays the full time of the latest
    // one.
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, messageBar_, &QWidget::hide);
}

// Input goes to the controller; its state comes back through sync().
void LoginPage::connectController() {
    // Each keystroke reaches the controller. The password is never written back by sync, so this
    // is its only path.
    connect(username_->field(), &QLineEdit::textChanged, controller_, &LoginController::setUsername);
    connect(password_->field(), &QLineEdit::textChanged, controller_, &LoginController::setPassword);
    connect(captcha_->field(), &QLineEdit::textChanged, controller_, &LoginController::setCaptchaCode);
    connect(autoLogin_, &QCheckBox::toggled, controller_, &LoginController::setAutoLogin);
    // Ticking the box by hand or through the agreement texts both pass here.
    connect(agreeBox_, &QCheckBox::toggled, controller_, &LoginController::setAgreed);
    connect(controller_, &LoginController::changed, this, &LoginPage::sync);
    connect(controller_, &LoginController::message, this, &LoginPage::showMessageBar);
}

// The window listener, then the controller's own start (saved account, captcha).
void LoginPage::start() {
    QPointer<LoginPage> self(this);
    // Maximize and unmaximize set the flag directly; restore asks the window for its real state.
    // Every event then syncs so the maximize button shows the right icon.
    windowListener_ = WindowController::instance().addListener([self](WindowEvent e) {
        if (!self) return;
        if (e == WindowEvent::maximize)
            self->maximized_ = true;
        else if (e == WindowEvent::unmaximize)
            self->maximized_ = false;
        else if (e == WindowEvent::restore)
            self->checkMaximized();
        self->sync();
    });
    // The first sync draws the controller's initial state before its start step loads the account
    // and captcha.
    checkMaximized();
    sync();
    controller_->start();
}

LoginPage::~LoginPage() {
    // Stops further window events; the listener's QPointer check covers one already on its way.
    WindowController::instance().removeListener(windowListener_);
}

QWidget *LoginPage::modeSwitch() const {
    return switch_;
}

QWidget *LoginPage::buildWindowStrip() {
    auto *strip = new QWidget(this);
    strip->setFixedHeight(48);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    auto *min = new StyledButton(AuthPalette::windowButton(AppIcons::named(AppIcons::kMinimize), 16, false), strip);
    min->setToolTip(QStringLiteral("最小化"));
    maxButton_ = new StyledButton(AuthPalette::windowButton(AppIcons::named(AppIcons::kMaximize), 16, false), strip);
    auto *close = new StyledButton(AuthPalette::windowButton(AppIcons::named(AppIcons::kClose), 18, true), strip);
    close->setToolTip(QStringLiteral("关闭"));
    row->addWidget(min);
    row->addWidget(maxButton_);
    row->addWidget(close);
    connect(min, &QAbstractButton::clicked, this, [] { WindowController::instance().minimize(); });
    // Switches by the remembered flag, then reads the real state back in case the window did not
    // follow.
    connect(maxButton_, &QAbstractButton::clicked, this, [this] {
        if (maximized_)
            WindowController::instance().unmaximize();
        else
            WindowController::instance().maximize();
        checkMaximized();
        sync();
    });
    connect(close, &QAbstractButton::clicked, this, [] { WindowController::instance().close(); });
    return strip;
}

QWidget *LoginPage::buildPasswordForm() {
    auto *form = new QWidget();
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    username_ =
        new AppInput(QStringLiteral("用户名"), QStringLiteral("请输入用户名"), false, nullptr, std::nullopt, form);
    password_ = AppInput::password(QStringLiteral("密码"), QStringLiteral("请输入密码"), form);
    captchaBox_ = new CaptchaBox();
    // The box's fixed size from its constructor becomes the input's fixed size for that slot.
    const QSize captchaSize = captchaBox_->size();
    captcha_ = new AppInput(QStringLiteral("验证码"), QStringLiteral("请输入右侧验证码"), false, captchaBox_,
                            AppInput::SizeLimits{captchaSize, captchaSize}, form);
    col->addWidget(username_);
    col->addWidget(password_);
    col->addWidget(captcha_);
    autoLogin_ = new AppCheckBox(QStringLiteral("自动登录"), form);
    // Matches the controller's autoLogin default; sync corrects it if the two differ.
    autoLogin_->setChecked(true);
    col->addWidget(autoLogin_);
    loginButton_ = new AppButton(QStringLiteral("登 录"), {}, form);
    col->addWidget(loginButton_);
    connect(captchaBox_, &CaptchaBox::tapped, this, [this] { controller_->reloadCaptcha(); });
    return form;
}

QWidget *LoginPage::buildWeChatForm() {
    auto *form = new QWidget();
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(10);
    auto *tile = new QWidget(form);
    tile->setFixedSize(80, 80);
    const auto look = AuthPalette::LoginStyle::of(Brightness::light);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(AuthPalette::css(look.wechatTile)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->addWidget(new IconView(AppIcons::glyph(57704, true), 40, fixedColor(look.wechat), tile), 0,
                          Qt::AlignCenter);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    auto *title =
        new StyledText(QStringLiteral("微信扫码登录"), AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                       tokenOf(AppColors::textPrimary), form);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *sub = new StyledText(QStringLiteral("支持手机微信扫码或电脑微信快捷登录"),
                               AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textSecondary), form);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addSpacing(8);
    wechatButton_ = new AppButton(QStringLiteral("微信扫码登录"), {}, form);
    wechatButton_->setIconGlyph(AppIcons::named(0xf206));  // qr_code_scanner
    col->addWidget(wechatButton_);
    wechatStatusView_ =
        new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textSecondary), form);
    wechatStatusView_->setAlignment(Qt::AlignCenter);
    // Hidden until the controller reports a WeChat status.
    wechatStatusView_->hide();
    col->addWidget(wechatStatusView_);
    return form;
}

QWidget *LoginPage::buildAgreementRow() {
    auto *row = new QWidget();
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    agreeBox_ = new AppCheckBox(QString(), row);
    // With an empty label the size hint is the box alone, so it does not stretch across the row.
    agreeBox_->setFixedSize(agreeBox_->sizeHint());  // the box alone
    agreeBox_->setObjectName(QStringLiteral("AgreementBox"));
    // The plain texts toggle the box; the resulting toggled signal updates the controller's agreed
    // flag.
    auto toggle = [this] { agreeBox_->setChecked(!agreeBox_->isChecked()); };
    const ColorToken blue = fixedColor(AuthPalette::LoginStyle::of(Brightness::light).link);
    line->addWidget(agreeBox_);
    line->addSpacing(6);
    line->addWidget(new ClickText(QStringLiteral("我已阅读并同意"), tokenOf(AppColors::textSecondary), toggle, row));
    agreementLink_ = new ClickText(
        QStringLiteral("《用户协议》"), blue, [this] { pushUserAgreement(router_); }, row, ClickText::Kind::link);
    agreementLink_->setObjectName(QStringLiteral("AgreementLink"));
    line->addWidget(agreementLink_);
    line->addWidget(new ClickText(QStringLiteral("和"), tokenOf(AppColors::textSecondary), toggle, row));
    privacyLink_ = new ClickText(
        QStringLiteral("《隐私政策》"), blue, [this] { pushPrivacyPolicy(router_); }, row, ClickText::Kind::link);
    privacyLink_->setObjectName(QStringLiteral("PrivacyLink"));
    line->addWidget(privacyLink_);
    // The stretch keeps the sentence packed to the left.
    line->addStretch();
    return row;
}

// Returns the last error text even while the banner is hidden, since sync keeps the old text when
// the error clears.
QString LoginPage::errorBannerText() const {
    return errorText_->text();
}

void LoginPage::sync() {
    const LoginController &login = *controller_;
    forms_->setCurrentIndex(login.mode() == LoginMode::password ? 0 : 1);
    if (switch_) switch_->setSelected(login.mode());
    // Texts the controller changed itself (the saved account, a cleared code) go back to the fields.
    if (username_->text() != login.username()) username_->setText(login.username());
    if (captcha_->text() != login.captchaCode()) captcha_->setText(login.captchaCode());
    if (autoLogin_->isChecked() != login.autoLogin()) autoLogin_->setChecked(login.autoLogin());
    if (agreeBox_->isChecked() != login.agreed()) agreeBox_->setChecked(login.agreed());
    errorBanner_->setVisible(login.error().has_value());
    // When the error clears the banner hides but keeps its text.
    if (login.error()) errorText_->setText(*login.error());
    captchaBox_->setState(login.isCaptchaLoading(), login.captchaImage());
    const bool loading = login.isLoading();
    loginButton_->setLabel(loading ? QStringLiteral("登录中...") : QStringLiteral("登 录"));
    loginButton_->setLoading(loading);
    // Only when the agreement is ticked does the button get a handler; otherwise it is given an
    // empty function.
    loginButton_->setOnPressed(login.agreed()
                                   ? std::function<void()>([this] { detach(controller_->onPasswordLogin()); })
                                   : std::function<void()>());
    const bool wechatLoading = login.isWeChatLoading();
    wechatButton_->setLabel(wechatLoading ? QStringLiteral("获取中...") : QStringLiteral("微信扫码登录"));
    wechatButton_->setLoading(wechatLoading);
    wechatButton_->setOnPressed(login.agreed()
                                    ? std::function<void()>([this] { detach(controller_->startWeChatLogin()); })
                                    : std::function<void()>());
    wechatStatusView_->setVisible(login.wechatStatus().has_value());
    if (const auto &status = login.wechatStatus()) {
        wechatStatusView_->setText(*status);
        // Only the exact success text, as the controller sets it, gets the success colour; any
        // other status uses the secondary text colour.
        wechatStatusView_->setColor(*status == QStringLiteral("登录成功！")
                                        ? fixedColor(AuthPalette::LoginStyle::of(Brightness::light).success)
                                        : tokenOf(AppColors::textSecondary));
    }
    // The icon and tooltip follow maximized_: restore while maximized, maximize otherwise.
    maxButton_->setStyle(
        AuthPalette::windowButton(AppIcons::named(maximized_ ? AppIcons::kRestore : AppIcons::kMaximize), 16, false));
    maxButton_->setToolTip(maximized_ ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

void LoginPage::checkMaximized() {
    // A failing query counts as not maximized, so the button offers maximize.
    try {
        maximized_ = WindowController::instance().isMaximized();
    } catch (const std::exception &) {
        maximized_ = false;
    }
}

// Fits the bar to the text and centres it 24 px above the bottom. On an 800 px wide page a 200 px
// bar goes to x = 300.
void LoginPage::showMessageBar(const QString &text, std::chrono::milliseconds duration) {
    if (auto *label = messageBar_->findChild<StyledText *>()) label->setText(text);
    messageBar_->adjustSize();
    messageBar_->move((width() - messageBar_->width()) / 2, height() - messageBar_->height() - 24);
    messageBar_->show();
    messageBar_->raise();
    // A bar already showing is restarted with the new duration.
    messageTimer_->start(duration);
}

QCoro::Task<> LoginPage::openWeChatDialog(QUrl authUrl) {
    CoroGuard guard(this);
    WebModule *web = WebModule::instance();
    // Without the web module the controller reports the failure and no dialog opens.
    if (!web) {
        controller_->reportWeChatUnavailable();
        co_return;
    }
    // Read once and captured by value, so every URL the browser reaches is tested against this
    // server.
    const QUrl server = DioClient::instance().baseUrl();
    // Options that own something are built outside the co_await expression (GCC 12).
    WebModule::WeChatDialogArgs args{
        .owner = this,
        .authUrl = authUrl,
        .isResult = [server](const QUrl &url,
                             bool mainFrame) { return WeChatResult::isResultUrl(url, server, mainFrame); },
        .onResult =
            [self = QPointer<LoginPage>(this)](const QUrl &url) {
                // After the page is gone a late result is ignored.
                if (!self) return;
                // Closes the dialog before handing its result to the controller.
                if (self->dialog_) self->dialog_->deleteLater();
                detach(self->controller_->handleWeChatResult(url));
            },
        .onClosed = {}};
    QWidget *dialog = co_await guard(web->openWeChatDialog(std::move(args)));
    // Kept so onResult can delete the dialog when the result page is reached.
    dialog_ = dialog;
}

void LoginPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A hidden bar is not moved here; showMessageBar places it when it next appears.
    if (messageBar_->isVisible())
        messageBar_->move((width() - messageBar_->width()) / 2, height() - messageBar_->height() - 24);
}

void LoginPage::paintEvent(QPaintEvent *) {
    // Logged once, on the first paint only.
    if (!firstFramePainted_) {
        firstFramePainted_ = true;
        Logger::i(QStringLiteral("Login"), QStringLiteral("first frame"));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto style = AuthPalette::LoginStyle::of(AppTheme::brightnessOf(this));
    // The background runs diagonally from the top-left corner to the bottom-right.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, style.backgroundStart);
    gradient.setColorAt(1, style.backgroundEnd);
    painter.fillRect(rect(), gradient);
    // Each glow fades from its colour at the centre to the same colour fully transparent at radius
    // r.
    auto glow = [&painter](QPointF c, qreal r, QColor color) {
        QRadialGradient rg(c, r);
        rg.setColorAt(0, color);
        color.setAlpha(0);
        rg.setColorAt(1, color);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rg);
        painter.drawEllipse(c, r, r);
    };
    // Glow centres are fractions of the page size. At (0.2, 0.3) on a 1000×600 page the centre is
    // (200, 180).
    glow(QPointF(width() * style.glowBlueAt.x(), height() * style.glowBlueAt.y()), style.glowBlueRadius,
         style.glowBlue);
    glow(QPointF(width() * style.glowSkyAt.x(), height() * style.glowSkyAt.y()), style.glowSkyRadius, style.glowSky);
}
