/*
 * Builds the about overlay: a scroll area holds the logo, the version row, the registration box,
 * the risk footer and the document links, and that scroll area becomes the body of a BaseDialog
 * that fills the page. The version row's button calls checkForUpdate. It hides the button behind a
 * spinner through checking_ and refresh, awaits runCheck, and restores the button when the check
 * ends or is abandoned. The dialog's close emits closeRequested. The document rows push their
 * pages only when an app router exists.
 */
#include "features/settings/about_page.h"

#include "app/mirel_app.h"
#include "data/config/operator_info.h"
#include "data/config/version_info.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/settings_palette.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "features/legal/legal_pages.h"
#include "update/update_controller.h"
#include "utils/async.h"
#include "utils/coro_guard.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A registration value the deployment has not set shows as a dash, never as an invented number.
QString valueOrDash(const QString &value) {
    return value.isEmpty() ? QStringLiteral("—") : value;
}

// A rounded box on the info colour of its theme, with a subtle border.
class InfoBox : public QWidget {
public:
    explicit InfoBox(QWidget *parent) : QWidget(parent) {}

protected:
    // The rectangle is pulled in by half a pixel so the 1-pixel border, stroked centred on the
    // path, falls wholly inside the widget instead of being half clipped at its edges.
    void paintEvent(QPaintEvent *) override {
        const auto style = WidgetPalette::InfoBoxStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style.border, 1));
        painter.setBrush(style.fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    }
};

// The icon, an 8-pixel gap and the label sit at the left, then a stretch pushes the value to the
// right edge; a link value is medium weight and underlined, any other is regular in the primary
// text colour.
QWidget *aboutPageInfoRow(int codePoint, const QString &label, const QString &value, bool isLink, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new IconView(AppIcons::glyph(codePoint), 18, tokenOf(AppColors::textSecondary), row));
    line->addSpacing(8);
    line->addWidget(
        new StyledText(label, AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textSecondary), row));
    line->addStretch();
    QFont font = AppFonts::ui(AppFonts::Size::compact, isLink ? AppFonts::kMedium : AppFonts::kRegular);
    font.setUnderline(isLink);
    line->addWidget(new StyledText(
        value, font,
        isLink ? fixedColor(WidgetPalette::InfoBoxStyle::of(Brightness::light).link) : tokenOf(AppColors::textPrimary),
        row));
    return row;
}

}  // namespace

AboutPage::AboutPage(QWidget *parent) : OverlayPage(parent) {
    setObjectName(QStringLiteral("AboutPage"));
    // The default check goes through the shared update controller with the page as its context;
    // checkForUpdate calls whatever runCheck holds at the moment of the tap.
    runCheck = [](QWidget *ctx) { return UpdateController::instance().checkAndPrompt(ctx, true); };
    auto *scroll = new QScrollArea();
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    // The body is resized to fill the viewport, so it takes the dialog's width and scrolls only
    // when its content is taller.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget();
    body->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);
    col->addWidget(new BrandLogo(BrandLogo::Options{.size = 48, .nameFontSize = 18, .sloganFontSize = 10}, body), 0,
                   Qt::AlignHCenter);
    addVersionRow(body, col);
    col->addWidget(buildInfoBox(body));
    col->addWidget(new AppRiskFooter(true, body), 0, Qt::AlignHCenter);
    col->addWidget(buildLinks(body));
    scroll->setWidget(body);

    // The dialog's onClose only emits closeRequested; hiding or deleting the page is left to
    // whoever listens.
    dialog_ = new BaseDialog(BaseDialog::Options{.title = QStringLiteral("关于"),
                                                 .iconGlyph = AppIcons::named(AppIcons::kInfo),
                                                 .onClose = [this] { Q_EMIT closeRequested(); },
                                                 .body = scroll,
                                                 .width = 520,
                                                 .height = 680,
                                                 .footerText = QStringLiteral("关闭")},
                             this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog_);
}

// The version with "检查更新" and the spinner shown while it checks.
void AboutPage::addVersionRow(QWidget *body, QVBoxLayout *col) {
    auto *versionRow = new QHBoxLayout();
    versionRow->addStretch();
    versionRow->addWidget(new StyledText(QStringLiteral("v") + VersionInfo::version,
                                         AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary),
                                         body));
    versionRow->addSpacing(8);
    check_ = new StyledButton(SettingsPalette::checkUpdateButton(), QStringLiteral("检查更新"), body);
    // The spinner starts hidden in the same row as the button; refresh shows exactly one of the
    // two.
    spinner_ = new IconView(AppIcons::glyph(58988), 14, fixedColor(AppColors::brandBlue()), body);
    spinner_->hide();
    versionRow->addWidget(check_);
    versionRow->addWidget(spinner_);
    versionRow->addStretch();
    col->addLayout(versionRow);
    connect(check_, &QAbstractButton::clicked, this, &AboutPage::checkForUpdate);
}

// The operator's website, licence and filing.
QWidget *AboutPage::buildInfoBox(QWidget *body) {
    auto *info = new InfoBox(body);
    auto *infoCol = new QVBoxLayout(info);
    infoCol->setContentsMargins(16, 16, 16, 16);
    infoCol->setSpacing(14);
    // Without an address the "—" is plain text, not a link to nowhere.
    infoCol->addWidget(aboutPageInfoRow(57992, QStringLiteral("官方网站"), valueOrDash(OperatorInfo::website()),
                                        !OperatorInfo::website().isEmpty(), info));
    infoCol->addWidget(aboutPageInfoRow(58380, QStringLiteral("增值电信业务经营许可证"),
                                        valueOrDash(OperatorInfo::telecomLicence()), false, info));
    infoCol->addWidget(
        aboutPageInfoRow(57992, QStringLiteral("ICP 备案"), valueOrDash(OperatorInfo::icpFiling()), false, info));
    return info;
}

// The user agreement and the privacy policy, pushed on the router.
QWidget *AboutPage::buildLinks(QWidget *body) {
    // The links box has no inner margins so the two rows fill its width; only the divider is
    // inset.
    auto *links = new InfoBox(body);
    auto *linksCol = new QVBoxLayout(links);
    linksCol->setContentsMargins(0, 0, 0, 0);
    linksCol->setSpacing(0);
    auto *agreement =
        new StyledButton(SettingsPalette::agreementRow(AppIcons::glyph(57914)), QStringLiteral("用户协议"), links);
    auto *privacy =
        new StyledButton(SettingsPalette::agreementRow(AppIcons::glyph(58380)), QStringLiteral("隐私政策"), links);
    linksCol->addWidget(agreement);
    auto *divider = new QWidget(links);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg(WidgetPalette::styleSheetColor(WidgetPalette::InfoBoxStyle::of(Brightness::light).rule)));
    // The divider gets its own layout row so it can be inset 16 pixels at each side, leaving a
    // 1-pixel line between the two rows.
    auto *dividerRow = new QHBoxLayout();
    dividerRow->setContentsMargins(16, 0, 16, 0);
    dividerRow->addWidget(divider);
    linksCol->addLayout(dividerRow);
    linksCol->addWidget(privacy);
    // Without a router the tap does nothing.
    connect(agreement, &QAbstractButton::clicked, this, [] {
        if (auto *router = MirelApp::appRouter()) pushUserAgreement(*router);
    });
    connect(privacy, &QAbstractButton::clicked, this, [] {
        if (auto *router = MirelApp::appRouter()) pushPrivacyPolicy(*router);
    });
    return links;
}

// While a check runs the button is hidden, so it cannot be tapped again, and the spinner stands in
// its place.
void AboutPage::refresh() {
    check_->setVisible(!checking_);
    spinner_->setVisible(checking_);
}

void AboutPage::checkForUpdate() {
    // A second call while a check runs is ignored, so at most one check per page is in flight.
    if (checking_) return;
    checking_ = true;
    refresh();
    // The coroutine is a captureless lambda taking the page as a parameter: parameters are copied
    // into the coroutine frame, whereas captures would live in the temporary lambda object, which
    // is gone once detach returns while the task still runs.
    detach([](AboutPage *page) -> QCoro::Task<> {
        CoroGuard guard(page);
        // settle touches the page only when guard.object() still yields it, so a page destroyed
        // during the check is left alone; it runs both after a normal return and on abandonment,
        // so the button comes back either way.
        const auto settle = [&guard] {
            if (AboutPage *standing = guard.object()) {
                standing->checking_ = false;
                standing->refresh();
            }
        };
        guard.onAbandon(settle);  // a check that throws settles the spinner too; detach() logs it
        // The page pointer is used here before any suspension; after the await the page is reached
        // only through guard.object().
        co_await guard(page->runCheck(page));
        settle();
    }(this));
}
