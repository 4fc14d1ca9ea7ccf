/*
 * Shows the WeChat sign-in page in an embedded browser inside a fixed-size overlay card, and
 * watches the browser's navigations for the server's result page. The constructor builds the
 * header, the browser and the footer in the frame's box, links the close button to dismiss and
 * opens itself. InterceptingPage asks the isResult predicate about each navigation. A match is
 * refused and reported through resultReached, and the dialog deletes itself; dismiss emits closed
 * instead. The done_ flag makes the two exits exclusive, so at most one of resultReached and
 * closed is ever emitted. paintEvent adds the header wash and the rule over the card the frame
 * draws.
 */
#include "features/auth/wechat_login_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/auth_palette.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"
#include "utils/logger.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A web page that offers every navigation request to isResult_ before the navigation happens.
class InterceptingPage : public QWebEnginePage {
public:
    InterceptingPage(QWebEngineProfile *profile, std::function<bool(const QUrl &, bool)> isResult,
                     std::function<void(const QUrl &)> onResult, QObject *parent)
        : QWebEnginePage(profile, parent), isResult_(std::move(isResult)), onResult_(std::move(onResult)) {}

protected:
    // A matching URL is handed to onResult_ and the navigation is refused, so the result page
    // itself never loads. With no predicate, every request is accepted.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (isResult_ && isResult_(url, isMainFrame)) {
            onResult_(url);
            return false;
        }
        return true;
    }

private:
    std::function<bool(const QUrl &, bool)> isResult_;
    std::function<void(const QUrl &)> onResult_;
};

using HeaderTileStyle = AuthPalette::WeChatHeaderTileStyle;

class HeaderTile : public QWidget {
public:
    HeaderTile(QWidget *parent) : QWidget(parent) {
        const int side = HeaderTileStyle::of(Brightness::light).size;  // the sizes: one for both
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        // The fixed size comes from the light style, but the fill, radius, glyph colour and icon
        // size are read from the current brightness on every paint.
        const HeaderTileStyle style = HeaderTileStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(style.fill);
        p.drawRoundedRect(rect(), style.radius, style.radius);
        p.setFont(AppFonts::icons(style.iconSize));
        p.setPen(style.glyph);
        p.drawText(rect(), Qt::AlignCenter, AppIcons::glyph(57704));
    }
};

// A box of a fixed size in the window's middle that only its close button (or Escape, the same)
// and a result close; the dialog draws its own card.
OverlayDialog::Frame weChatLoginFrame() {
    // Width, height, radius and shadow come from the light dialog style and are fixed when the
    // frame is built.
    const auto style = AuthPalette::WeChatDialogStyle::of(Brightness::light);
    OverlayDialog::Frame f;
    f.dim = fixedColor(WidgetPalette::overlayDim());
    // The frame draws the card under the box, its shadow outside: a shadow effect on the box would
    // be cast by the box's children onto the card itself and grey it.
    f.boxFill = tokenOf(AppColors::surface);
    f.radius = style.radius;
    // The callback ignores its widget argument and always returns one shadow, dropped by
    // shadowDrop and blurred by shadowBlur.
    f.shadow = [style](const QWidget *) {
        return QList<BoxShadow>{BoxShadow{style.shadow, QPointF(0, style.shadowDrop), style.shadowBlur, 0}};
    };
    f.width = style.width;
    f.height = style.height;
    // With a side margin of zero and dim taps held, the card keeps its full width and a tap beside
    // it closes nothing.
    f.sideMargin = 0;
    f.dimTap = OverlayDialog::DimTap::holds;
    return f;
}

}  // namespace

WeChatLoginDialog::WeChatLoginDialog(QWidget *window, const QUrl &authUrl, QWebEngineProfile *profile,
                                     std::function<bool(const QUrl &, bool)> isResult)
    : OverlayDialog(window, weChatLoginFrame()) {
    setObjectName(QStringLiteral("WeChatLoginDialog"));
    QWidget *const box_ = box();
    box_->setObjectName(QStringLiteral("WeChatLoginBox"));
    const auto style = AuthPalette::WeChatDialogStyle::of(Brightness::light);
    // The box is fixed to the same width and height as the frame, so its layout cannot grow or
    // shrink it.
    box_->setFixedSize(style.width, style.height);

    auto *column = new QVBoxLayout(box_);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    // addHeader must run before the connection below, which needs the close button it returns.
    QAbstractButton *close = addHeader(column);
    column->addSpacing(4);
    auto *browserRow = new QHBoxLayout();
    browserRow->setContentsMargins(20, 0, 20, 0);
    // The browser row has 20 of margin on each side and stretch 1, so the browser takes all the
    // height between header and footer.
    browserRow->addWidget(buildBrowser(authUrl, profile, std::move(isResult)));
    column->addLayout(browserRow, 1);
    column->addSpacing(12);
    addFooter(column);

    // The close button goes through dismiss, the exit without a result.
    connect(close, &QAbstractButton::clicked, this, &WeChatLoginDialog::dismiss);
    open();
}

// The title tile and texts; returns the close button.
QAbstractButton *WeChatLoginDialog::addHeader(QVBoxLayout *column) {
    auto *header = new QWidget(box());
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 16, 16);
    headerRow->addWidget(new HeaderTile(header));
    headerRow->addSpacing(12);
    auto *titles = new QVBoxLayout();
    titles->addWidget(new StyledText(QStringLiteral("微信扫码登录"),
                                     AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                     tokenOf(AppColors::textPrimary), header));
    titles->addWidget(new StyledText(QStringLiteral("使用微信扫描二维码，安全快捷登录"),
                                     AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textTertiary), header));
    headerRow->addLayout(titles, 1);
    auto *close = new StyledButton(
        ButtonStyles::glyph(AppIcons::glyph(58614), 22, ButtonStyles::toneOf(AppColors::textSecondary)), header);
    close->setObjectName(QStringLiteral("WeChatDialogClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setMinimumSize(36, 36);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
    return close;
}

// The browser is made only now: the web engine is costly and only this dialog needs it.
QWidget *WeChatLoginDialog::buildBrowser(const QUrl &authUrl, QWebEngineProfile *profile,
                                         std::function<bool(const QUrl &, bool)> isResult) {
    auto *view = new QWebEngineView(box());
    // A null profile falls back to the default one. The user agent and cache settings below change
    // the profile itself, so they apply to every page that uses it, not only to this view.
    QWebEngineProfile *env = profile ? profile : QWebEngineProfile::defaultProfile();
    env->setHttpUserAgent(QString::fromLatin1(kUserAgent));
    // Nothing of the sign-in pages is kept on disk. (NoCache would be the literal choice, but Qt 6.4's
    // web engine then never finishes a load.)
    if (env->httpCacheType() != QWebEngineProfile::MemoryHttpCache)
        env->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    auto *page = new InterceptingPage(
        env, std::move(isResult),
        [this](const QUrl &url) {
            // A second result, or a result after dismiss, is ignored. resultReached is emitted
            // before deleteLater, so receivers get the URL while the dialog still exists; the
            // deletion happens once control is back in the event loop.
            if (done_) return;
            done_ = true;
            Q_EMIT resultReached(url);
            deleteLater();
        },
        view);
    // A transparent page background lets the card show through wherever the page paints nothing.
    page->setBackgroundColor(Qt::transparent);
    view->setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo &info) {
        // Only failed loads are logged; every other loading state returns at once.
        if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
        // The description the engine gives ("net::ERR_CONNECTION_REFUSED", an HTTP status...), never
        // the address: the result page's address carries the session token.
        const QString description =
            info.errorString().isEmpty()
                ? QStringLiteral("error %1 (domain %2)").arg(info.errorCode()).arg(int(info.errorDomain()))
                : info.errorString();
        Logger::w(QStringLiteral("WeChatLogin"), QStringLiteral("WebView 加载错误: ") + description);
    });
    // The URL is set after setPage, so even the first load goes through InterceptingPage.
    view->setUrl(authUrl);
    browser_ = view;
    return view;
}

void WeChatLoginDialog::addFooter(QVBoxLayout *column) {
    QWidget *const box_ = box();
    auto *footer = new QHBoxLayout();
    // The stretches on both sides centre the icon and the text in the footer.
    footer->addStretch();
    footer->addWidget(new IconView(AppIcons::glyph(58380), 14, tokenOf(AppColors::textTertiary), box_));
    footer->addSpacing(4);
    footer->addWidget(new StyledText(QStringLiteral("微信官方授权 · 安全登录"), AppFonts::ui(AppFonts::Size::caption),
                                     tokenOf(AppColors::textTertiary), box_));
    footer->addStretch();
    column->addLayout(footer);
}

void WeChatLoginDialog::dismiss() {
    // Uses the same done_ guard as the result path, so closed fires at most once and never after
    // resultReached.
    if (done_) return;
    done_ = true;
    Q_EMIT closed();
    deleteLater();
}

void WeChatLoginDialog::paintEvent(QPaintEvent *event) {
    // The base paint draws the dim and the card first; the wash and the rule go on top of them.
    OverlayDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colours follow the current brightness here, while the box size was fixed from the light
    // style.
    const auto style = AuthPalette::WeChatDialogStyle::of(AppTheme::brightnessOf(this));
    const QRectF box = boxGeometry();
    const qreal radius = style.radius, headerHeight = style.headerHeight, inset = style.ruleInset;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // A faint green wash behind the header, on the card the frame drew.
    QLinearGradient wash(box.topLeft(), QPointF(box.left(), box.top() + headerHeight));
    wash.setColorAt(0, style.washTop);
    wash.setColorAt(1, style.washBottom);
    QPainterPath head;
    head.addRoundedRect(QRectF(box.left(), box.top(), box.width(), headerHeight), radius, radius);
    // The header rectangle, rounded at every corner, is intersected with the card's outline, so
    // the wash never reaches outside the card.
    painter.fillPath(head.intersected(path), wash);
    // The rule is one pixel high at headerHeight, spanning the box width minus the inset on each
    // side. Its gradient runs from transparent at both ends to the full rule colour in the middle.
    // For a 400-wide box with an inset of 20, the line is 360 long and fully opaque 200 from the
    // box's left edge.
    QLinearGradient fade(box.left() + inset, 0, box.right() - inset, 0);
    fade.setColorAt(0, AuthPalette::withAlpha(style.rule, 0));
    fade.setColorAt(0.5, style.rule);
    fade.setColorAt(1, AuthPalette::withAlpha(style.rule, 0));
    painter.fillRect(QRectF(box.left() + inset, box.top() + headerHeight, box.width() - 2 * inset, 1), fade);
}
