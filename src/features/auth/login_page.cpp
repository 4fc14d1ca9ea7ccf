#include "features/auth/login_page.h"

#include "app/router/app_router.h"
#include "design/theme/app_theme.h"
#include "data/config/app_config.h"
#include "data/models/json_reader.h"
#include "data/api/auth_api.h"
#include "data/network/dio_client.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/app_surface.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "features/auth/wechat_result.h"
#include "features/legal/legal_pages.h"
#include "platform/web_module.h"
#include "platform/window_controller.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QCheckBox>
#include <QJsonObject>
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

const QString kAgreeFirst = QStringLiteral("请先同意用户协议与隐私政策");

// A 46 × 48 window button of the login page's top strip.
class WindowButtonBase : public QAbstractButton {
public:
    WindowButtonBase(const QString &glyph, qreal iconSize, bool isClose, QWidget *parent)
        : QAbstractButton(parent), glyph_(glyph), iconSize_(iconSize), isClose_(isClose) {
        setFixedSize(46, 48);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    void setGlyph(const QString &glyph) {
        glyph_ = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const bool hovering = underMouse();
        const bool dark = AppTheme::brightnessOf(this) == Brightness::dark;
        if (hovering) p.fillRect(rect(), isClose_ ? QColor(0xE81123) : (dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 13)));
        p.setFont(AppFonts::icons(iconSize_));
        p.setPen(hovering && isClose_ ? QColor(Qt::white) : AppColors::textPrimary(this));
        p.drawText(rect(), Qt::AlignCenter, glyph_);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString glyph_;
    qreal iconSize_;
    bool isClose_;
};

// Text that acts on a click: the agreement sentence toggles the box, the titles open the pages.
class ClickText : public StyledText {
public:
    ClickText(const QString &text, ColorToken color, std::function<void()> onClick, QWidget *parent)
        : StyledText(text, AppFonts::ui(12), std::move(color), parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

QString errorTextOf(const std::exception &e, const QString &fallback, bool alsoErrorKey) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e); api && api->kind() == ErrorKind::badResponse && api->data().isObject()) {
        const QJsonObject body = api->data().toObject();
        if (body.value(QStringLiteral("message")).isString()) return body.value(QStringLiteral("message")).toString();
        if (alsoErrorKey && body.value(QStringLiteral("error")).isString()) return body.value(QStringLiteral("error")).toString();
    }
    return fallback;
}

}  // namespace

class LoginWindowButton : public WindowButtonBase {
public:
    using WindowButtonBase::WindowButtonBase;
};

// ---------------------------------------------------------------- captcha box

CaptchaBox::CaptchaBox(QWidget *parent) : QWidget(parent), spin_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("CaptchaBox"));
    setFixedSize(100, 40);
    setCursor(Qt::PointingHandCursor);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        angle_ = v.toReal();
        update();
    });
}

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
            image_ = QImage::fromData(QByteArray::fromBase64(base64));
            shows_ = image_.isNull() ? Shows::refreshIcon : Shows::image;
        }
    }
    update();
}

void CaptchaBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void CaptchaBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(clip, AppColors::surfaceHover(this));
    switch (shows_) {
    case Shows::spinner:
        p.setPen(QPen(AppColors::textTertiary(this), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16), int(-angle_ * 16), 270 * 16);
        break;
    case Shows::image: {
        p.setClipPath(clip);
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), image_);
        break;
    }
    case Shows::refreshIcon:
        p.setFont(AppFonts::icons(20));
        p.setPen(AppColors::textTertiary(this));
        p.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(57398));
        break;
    case Shows::loadText:
        p.setFont(AppFonts::ui(12));
        p.setPen(AppColors::textTertiary(this));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("点击加载"));
        break;
    }
}

// ---------------------------------------------------------------- page

LoginPage::LoginPage(int loginType, AppRouter &router, QWidget *parent)
    : QWidget(parent), loginType_(loginType), router_(router), authApi_(std::make_unique<AuthApi>(DioClient::instance())) {
    setObjectName(QStringLiteral("LoginPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildWindowStrip());

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget();
    content->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(content);
    outer->addStretch();
    auto *column = new QWidget(content);
    column->setMaximumWidth(420);
    column->setMinimumWidth(360);
    auto *col = new QVBoxLayout(column);
    col->setSpacing(0);
    col->setContentsMargins(0, 24, 0, 24);
    col->addStretch();
    col->addWidget(new BrandLogo(BrandLogo::Options{.size = 52, .nameFontSize = 20, .sloganFontSize = 11}, column), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *accent = new QWidget(column);
    accent->setFixedSize(32, 2);
    accent->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(59,130,246,0), "
                                         "stop:0.5 #3B82F6, stop:1 rgba(59,130,246,0));"));
    col->addWidget(accent, 0, Qt::AlignHCenter);
    col->addSpacing(24);
    if (loginType_ == 3) {
        switch_ = new AppSegmented<LoginMode>({{LoginMode::password, QStringLiteral("账号密码")}, {LoginMode::wechat, QStringLiteral("微信扫码")}},
                                              LoginMode::password, [this](LoginMode m) { selectMode(m); }, column);
        col->addWidget(switch_);
        col->addSpacing(16);
    }

    auto *cardBody = new QWidget();
    auto *cardCol = new QVBoxLayout(cardBody);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(12);
    forms_ = new QStackedWidget(cardBody);
    forms_->addWidget(buildPasswordForm());
    forms_->addWidget(buildWeChatForm());
    cardCol->addWidget(forms_);
    errorBanner_ = new QWidget(cardBody);
    errorBanner_->setObjectName(QStringLiteral("LoginErrorBanner"));
    errorBanner_->setStyleSheet(QStringLiteral("#LoginErrorBanner { background: rgba(239,68,68,26); border: 1px solid rgba(239,68,68,51); border-radius: 8px; }"));
    auto *bannerRow = new QHBoxLayout(errorBanner_);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->addWidget(new IconView(AppIcons::glyph(58594), 16, fixedColor(QColor(0xEF4444)), errorBanner_), 0, Qt::AlignTop);
    errorText_ = new StyledText(QString(), AppFonts::ui(13), fixedColor(QColor(0xEF4444)), errorBanner_);
    errorText_->setWrap(true);
    bannerRow->addWidget(errorText_, 1);
    errorBanner_->hide();
    cardCol->addWidget(errorBanner_);
    auto *card = new AppCard(cardBody, column);
    col->addWidget(card);
    col->addSpacing(16);
    col->addWidget(buildAgreementRow());
    col->addSpacing(16);
    col->addWidget(new AppRiskFooter(true, column));
    col->addStretch();
    outer->addWidget(column, 1);
    outer->addStretch();
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    messageBar_ = new QWidget(this);
    messageBar_->setObjectName(QStringLiteral("LoginMessageBar"));
    messageBar_->setStyleSheet(QStringLiteral("#LoginMessageBar { background: #22C55E; border-radius: 8px; }"));
    auto *barRow = new QHBoxLayout(messageBar_);
    barRow->setContentsMargins(16, 10, 16, 10);
    barRow->addWidget(new StyledText(QString(), AppFonts::ui(14), fixedColor(Qt::white), messageBar_));
    messageBar_->hide();

    // Start: window listener, mode, saved account, and in password mode the captcha.
    QPointer<LoginPage> self(this);
    windowListener_ = WindowController::instance().addListener([self](WindowEvent e) {
        if (!self) return;
        if (e == WindowEvent::maximize) self->maximized_ = true;
        else if (e == WindowEvent::unmaximize) self->maximized_ = false;
        else if (e == WindowEvent::restore) self->checkMaximized();
        self->refresh();
    });
    checkMaximized();
    mode_ = loginType_ == 1 ? LoginMode::wechat : LoginMode::password;
    if (const auto account = SettingsStore::getString(QStringLiteral("login_account")); account && !account->isEmpty())
        username_->setText(*account);
    refresh();
    if (mode_ == LoginMode::password) detach(loadCaptchaWithRetry(1));
}

LoginPage::~LoginPage() { WindowController::instance().removeListener(windowListener_); }

QWidget *LoginPage::modeSwitch() const { return switch_; }

QWidget *LoginPage::buildWindowStrip() {
    auto *strip = new QWidget(this);
    strip->setFixedHeight(48);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    auto *min = new LoginWindowButton(AppIcons::named(AppIcons::kMinimize), 16, false, strip);
    min->setToolTip(QStringLiteral("最小化"));
    maxButton_ = new LoginWindowButton(AppIcons::named(AppIcons::kMaximize), 16, false, strip);
    auto *close = new LoginWindowButton(AppIcons::named(AppIcons::kClose), 18, true, strip);
    close->setToolTip(QStringLiteral("关闭"));
    row->addWidget(min);
    row->addWidget(maxButton_);
    row->addWidget(close);
    connect(min, &QAbstractButton::clicked, this, [] { WindowController::instance().minimize(); });
    connect(maxButton_, &QAbstractButton::clicked, this, [this] {
        if (maximized_) WindowController::instance().unmaximize();
        else WindowController::instance().maximize();
        checkMaximized();
    });
    connect(close, &QAbstractButton::clicked, this, [] { WindowController::instance().close(); });
    return strip;
}

QWidget *LoginPage::buildPasswordForm() {
    auto *form = new QWidget();
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    username_ = new AppInput(QStringLiteral("用户名"), QStringLiteral("请输入用户名"), false, nullptr, std::nullopt, form);
    password_ = new AppInput(QStringLiteral("密码"), QStringLiteral("请输入密码"), true, nullptr, std::nullopt, form);
    captchaBox_ = new CaptchaBox();
    captcha_ = new AppInput(QStringLiteral("验证码"), QStringLiteral("请输入右侧验证码"), false, captchaBox_,
                            AppInput::SizeLimits{QSize(100, 40), QSize(100, 40)}, form);
    col->addWidget(username_);
    col->addWidget(password_);
    col->addWidget(captcha_);
    autoLogin_ = new QCheckBox(QStringLiteral("自动登录"), form);
    autoLogin_->setChecked(true);
    col->addWidget(autoLogin_);
    loginButton_ = new AppButton(QStringLiteral("登 录"), {}, form);
    col->addWidget(loginButton_);
    connect(captchaBox_, &CaptchaBox::tapped, this, [this] {
        setError(std::nullopt);
        detach(loadCaptcha());
    });
    return form;
}

QWidget *LoginPage::buildWeChatForm() {
    auto *form = new QWidget();
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(10);
    auto *tile = new QWidget(form);
    tile->setFixedSize(80, 80);
    tile->setStyleSheet(QStringLiteral("background: rgba(7,193,96,26); border-radius: 14px;"));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->addWidget(new IconView(AppIcons::glyph(57704, true), 40, fixedColor(QColor(0x07C160)), tile), 0, Qt::AlignCenter);
    col->addWidget(tile, 0, Qt::AlignHCenter);
    auto *title = new StyledText(QStringLiteral("微信扫码登录"), AppFonts::ui(14, AppFonts::kSemiBold), tokenOf(AppColors::textPrimary), form);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *sub = new StyledText(QStringLiteral("支持手机微信扫码或电脑微信快捷登录"), AppFonts::ui(13), tokenOf(AppColors::textSecondary), form);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);
    col->addSpacing(8);
    wechatButton_ = new AppButton(QStringLiteral("微信扫码登录"), {}, form);
    wechatButton_->setIconGlyph(AppIcons::named(0xf206));  // qr_code_scanner
    col->addWidget(wechatButton_);
    wechatStatusView_ = new StyledText(QString(), AppFonts::ui(13), tokenOf(AppColors::textSecondary), form);
    wechatStatusView_->setAlignment(Qt::AlignCenter);
    wechatStatusView_->hide();
    col->addWidget(wechatStatusView_);
    return form;
}

QWidget *LoginPage::buildAgreementRow() {
    auto *row = new QWidget();
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    agreeBox_ = new QCheckBox(row);
    agreeBox_->setFixedSize(20, 20);
    agreeBox_->setObjectName(QStringLiteral("AgreementBox"));
    connect(agreeBox_, &QCheckBox::toggled, this, [this](bool on) {
        agreed_ = on;
        refresh();
    });
    auto toggle = [this] { agreeBox_->setChecked(!agreeBox_->isChecked()); };
    const ColorToken blue = fixedColor(QColor(0x2563EB));
    h->addWidget(agreeBox_);
    h->addSpacing(6);
    h->addWidget(new ClickText(QStringLiteral("我已阅读并同意"), tokenOf(AppColors::textSecondary), toggle, row));
    h->addWidget(new ClickText(QStringLiteral("《用户协议》"), blue, [this] { pushUserAgreement(router_); }, row));
    h->addWidget(new ClickText(QStringLiteral("和"), tokenOf(AppColors::textSecondary), toggle, row));
    h->addWidget(new ClickText(QStringLiteral("《隐私政策》"), blue, [this] { pushPrivacyPolicy(router_); }, row));
    h->addStretch();
    return row;
}

void LoginPage::setError(std::optional<QString> error) {
    error_ = std::move(error);
    refresh();
}

void LoginPage::refresh() {
    forms_->setCurrentIndex(mode_ == LoginMode::password ? 0 : 1);
    if (switch_) switch_->setSelected(mode_);
    errorBanner_->setVisible(error_.has_value());
    if (error_) errorText_->setText(*error_);
    captchaBox_->setState(captchaLoading_, captchaImage_);
    loginButton_->setLabel(loading_ ? QStringLiteral("登录中...") : QStringLiteral("登 录"));
    loginButton_->setLoading(loading_);
    loginButton_->setOnPressed(agreed_ ? std::function<void()>([this] { detach(onPasswordLogin()); }) : std::function<void()>());
    wechatButton_->setLabel(wechatLoading_ ? QStringLiteral("获取中...") : QStringLiteral("微信扫码登录"));
    wechatButton_->setLoading(wechatLoading_);
    wechatButton_->setOnPressed(agreed_ ? std::function<void()>([this] { detach(startWeChatLogin()); }) : std::function<void()>());
    wechatStatusView_->setVisible(wechatStatus_.has_value());
    if (wechatStatus_) {
        wechatStatusView_->setText(*wechatStatus_);
        wechatStatusView_->setColor(*wechatStatus_ == QLatin1String("登录成功！") ? fixedColor(QColor(0x22C55E))
                                                                                : tokenOf(AppColors::textSecondary));
    }
    maxButton_->setGlyph(AppIcons::named(maximized_ ? AppIcons::kRestore : AppIcons::kMaximize));
    maxButton_->setToolTip(maximized_ ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

void LoginPage::checkMaximized() {
    try {
        maximized_ = WindowController::instance().isMaximized();
    } catch (const std::exception &) {
        maximized_ = false;
    }
}

void LoginPage::selectMode(LoginMode mode) {
    mode_ = mode;
    error_.reset();
    wechatStatus_.reset();
    refresh();
    if (mode == LoginMode::password) detach(loadCaptcha());
}

QCoro::Task<> LoginPage::loadCaptcha() {
    if (captchaLoading_) co_return;
    QPointer<LoginPage> self(this);
    captchaLoading_ = true;
    refresh();
    AuthApi api(DioClient::instance());
    try {
        const CaptchaResult r = co_await api.getCaptcha();
        if (!self) co_return;
        captchaId_ = r.captchaId;
        captchaImage_ = r.data;
    } catch (const std::exception &) {
        if (!self) co_return;
        captchaImage_.clear();  // the id of an earlier captcha stays
    }
    captchaLoading_ = false;
    refresh();
}

QCoro::Task<> LoginPage::loadCaptchaWithRetry(int attempt) {
    QPointer<LoginPage> self(this);
    if (attempt > 3) co_return;
    co_await loadCaptcha();
    if (!self || !captchaImage_.isEmpty() || captchaLoading_) co_return;
    co_await sleepMs(captchaRetryDelay);
    if (self) detach(self->loadCaptchaWithRetry(attempt + 1));
}

QCoro::Task<> LoginPage::onPasswordLogin() {
    if (loading_) co_return;
    QPointer<LoginPage> self(this);
    const QString username = username_->text().trimmed();
    const QString password = password_->text();
    const QString code = captcha_->text().trimmed();
    if (!agreed_) co_return setError(kAgreeFirst);
    if (username.isEmpty()) co_return setError(QStringLiteral("请输入用户名"));
    if (password.isEmpty()) co_return setError(QStringLiteral("请输入密码"));
    if (captchaId_.isEmpty()) co_return setError(QStringLiteral("验证码加载失败，请点击验证码图片刷新"));
    if (code.isEmpty()) co_return setError(QStringLiteral("请输入验证码"));
    loading_ = true;
    error_.reset();
    refresh();
    std::optional<QString> failure;
    try {
        const LoginResult result = co_await authApi_->loginWithCredentials(username, password, captchaId_, code);
        if (!self) co_return;
        if (result.success) {
            onLoginSuccess(result);
            co_return;
        }
        failure = QStringLiteral("登录失败，请检查用户名和密码");
    } catch (const std::exception &e) {
        if (!self) co_return;
        failure = errorTextOf(e, QStringLiteral("登录失败，请检查网络连接"), true);
    }
    loading_ = false;
    error_ = failure;
    captcha_->setText(QString());
    refresh();
    detach(loadCaptcha());
}

void LoginPage::onLoginSuccess(const LoginResult &result) {
    SettingsStore::setString(QStringLiteral("login_account"), username_->text().trimmed());
    // The box's value is stored either way, so unticking it is honoured at the next start.
    SettingsStore::setBool(QStringLiteral("auto_login"), autoLogin_->isChecked());
    if (result.userInfo) UserNotifier::instance().setUser(*result.userInfo);
    showMessageBar(QStringLiteral("登录成功，正在跳转..."));
    navigateToMain();
}

void LoginPage::navigateToMain() {
    QTimer::singleShot(navigateDelay, this, [this] {
        // The sign-in starts a new stack: nothing of the old session stays below the home layout.
        router_.replaceAll(Route::mainLayout());
    });
}

void LoginPage::showMessageBar(const QString &text) {
    if (auto *label = messageBar_->findChild<StyledText *>()) label->setText(text);
    messageBar_->adjustSize();
    messageBar_->move((width() - messageBar_->width()) / 2, height() - messageBar_->height() - 24);
    messageBar_->show();
    messageBar_->raise();
    QTimer::singleShot(messageBarTime, messageBar_, &QWidget::hide);
}

QCoro::Task<> LoginPage::startWeChatLogin() {
    if (wechatLoading_) co_return;
    QPointer<LoginPage> self(this);
    if (!agreed_) co_return setError(kAgreeFirst);
    wechatLoading_ = true;
    error_.reset();
    wechatStatus_ = QStringLiteral("正在获取微信授权链接...");
    refresh();
    QString authUrl;
    try {
        const HttpResponse r = co_await DioClient::instance().get(QStringLiteral("/api/auth/wechat/getAuthUrl"));
        if (!self) co_return;
        const QJsonObject body = r.data.isObject() ? r.data.toObject() : QJsonObject();
        if (body.contains(QStringLiteral("authUrl"))) {
            if (!body.value(QStringLiteral("authUrl")).isString()) throw json::KindError(QStringLiteral("authUrl is not a string"));
            authUrl = body.value(QStringLiteral("authUrl")).toString();
        } else {
            error_ = body.value(QStringLiteral("message")).isString() ? body.value(QStringLiteral("message")).toString()
                                                                      : QStringLiteral("获取微信授权链接失败");
        }
    } catch (const std::exception &e) {
        if (!self) co_return;
        error_ = errorTextOf(e, QStringLiteral("获取微信授权链接失败"), false);
    }
    wechatLoading_ = false;
    if (authUrl.isEmpty()) {
        refresh();
        co_return;
    }
    wechatStatus_ = QStringLiteral("正在打开微信登录...");
    refresh();
    WebModule *web = WebModule::instance();
    if (!web) {
        error_ = QStringLiteral("获取微信授权链接失败");
        refresh();
        co_return;
    }
    const QUrl server = DioClient::instance().baseUrl();
    // Options that own something are built outside the co_await expression (GCC 12).
    WebModule::WeChatDialogArgs args{
        .window = window(),
        .authUrl = QUrl(authUrl),
        .isResult = [server](const QUrl &url, bool mainFrame) { return WeChatResult::isResultUrl(url, server, mainFrame); },
        .onResult = [self](const QUrl &url) { if (self) detach(self->handleWeChatResult(url)); },
        .onClosed = {}};
    QWidget *dialog = co_await web->openWeChatDialog(std::move(args));
    if (self) dialog_ = dialog;
}

QCoro::Task<> LoginPage::handleWeChatResult(const QUrl &url) {
    QPointer<LoginPage> self(this);
    if (dialog_) dialog_->deleteLater();
    const WeChatResult r = WeChatResult::fromUrl(url);
    if (r.succeeded()) {
        co_await onWeChatLoginSuccess(*r.token, r.avatar, r.nickname, r.refreshToken, r.userId);
        co_return;
    }
    if (self) setError(r.msg.value_or(QStringLiteral("微信登录失败，请重试")));
}

QCoro::Task<> LoginPage::onWeChatLoginSuccess(QString token, std::optional<QString> avatar, std::optional<QString> nickname,
                                              std::optional<QString> refreshToken, std::optional<QString> userId) {
    QPointer<LoginPage> self(this);
    // A new sign-in: no refresh token of an earlier user may live on in this session.
    co_await DioClient::instance().setToken(token, refreshToken.value_or(QString()));
    SettingsStore::setBool(QStringLiteral("auto_login"), true);
    if (userId && !userId->isEmpty()) {
        UserInfo user;
        user.userId = *userId;
        user.username = nickname.value_or(QString());
        user.nickname = nickname.value_or(QString());
        user.avatar = avatar.value_or(QString());
        UserNotifier::instance().setUser(user);
    }
    if (!self) co_return;
    wechatStatus_ = QStringLiteral("登录成功！");
    wechatLoading_ = false;
    refresh();
    navigateToMain();
}

void LoginPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (messageBar_->isVisible()) messageBar_->move((width() - messageBar_->width()) / 2, height() - messageBar_->height() - 24);
}

void LoginPage::paintEvent(QPaintEvent *) {
    if (!firstFramePainted_) {
        firstFramePainted_ = true;
        Logger::i(QStringLiteral("Login"), QStringLiteral("first frame"));
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::brightnessOf(this) == Brightness::dark;
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, dark ? QColor(0x0F172A) : QColor(0xF0F6FF));
    g.setColorAt(1, dark ? QColor(0x152037) : QColor(0xF8FAFC));
    p.fillRect(rect(), g);
    auto glow = [&p](QPointF c, qreal r, QColor color) {
        QRadialGradient rg(c, r);
        rg.setColorAt(0, color);
        color.setAlpha(0);
        rg.setColorAt(1, color);
        p.setPen(Qt::NoPen);
        p.setBrush(rg);
        p.drawEllipse(c, r, r);
    };
    glow(QPointF(width() * 0.15, height() * 0.2), 260, QColor(59, 130, 246, dark ? 40 : 30));
    glow(QPointF(width() * 0.85, height() * 0.8), 300, QColor(56, 189, 248, dark ? 32 : 26));
}
