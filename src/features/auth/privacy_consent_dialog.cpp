/*
 * Builds the consent overlay that must be answered before the application is used, and the
 * full-window layer that shows a legal document above it. The constructor puts the title, the
 * scrolled body and the buttons into the frame's box, wires the buttons and the links, and opens
 * itself. checkAndShow creates the dialog only while the stored "privacy_agreed" flag is not true,
 * then waits for its closed signal. Agreeing stores the flag before closing, and refusing closes
 * and then ends the process. The links open at most one DocumentLayer at a time, tracked through
 * documentLayer_; its back action deletes the layer and gives focus back to the dialog.
 */
#include "features/auth/privacy_consent_dialog.h"

#include "data/network/settings_store.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/auth_palette.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/focus_ring.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_text.h"
#include "features/legal/legal_pages.h"
#include "utils/dialog_answer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A document opened from the dialog: a full-window layer above it, so it can be read and left;
// its back action removes the layer and the dialog is there again as it was.
class DocumentLayer : public OverlayDialog {
public:
    // Uses the frame from frameOfLayer: the layer fills the window over the dialog, and neither a
    // tap on the dim nor Escape closes it. Only the page's back action, wired in openDocument,
    // takes it away.
    explicit DocumentLayer(QWidget *window) : OverlayDialog(window, frameOfLayer()) {
        setObjectName(QStringLiteral("ConsentDocument"));
    }
    void open(LegalPage *page) {
        // page_ is a QPointer, so page() yields null rather than a dangling pointer once the page
        // has been destroyed.
        page_ = page;
        setContent(page);
        page->show();
        OverlayDialog::open();
    }
    LegalPage *page() const { return page_; }

private:
    static Frame frameOfLayer() {
        Frame f;
        f.dim = fixedColor(WidgetPalette::overlayDim());
        f.placement = Placement::fill;
        f.dimTap = DimTap::holds;
        f.escapeCloses = false;
        return f;
    }

    QPointer<LegalPage> page_;
};

// A box up to 480 by 560 in the window's middle that only its buttons close.
OverlayDialog::Frame privacyConsentFrame() {
    // Width and height match the maximum size the constructor sets on the box. Dim taps are held
    // and Escape is off, so only the dialog's own close() ends it.
    OverlayDialog::Frame f;
    f.dim = fixedColor(WidgetPalette::overlayDim());
    f.width = 480;
    f.sideMargin = 16;
    f.height = 560;
    f.verticalMargin = 16;
    f.boxFill = tokenOf(AppColors::surfaceElevated);
    f.radius = 14;
    f.dimTap = OverlayDialog::DimTap::holds;
    f.escapeCloses = false;
    return f;
}

// "拒绝退出" in the theme's secondary text colour: a choice the user can take, not a disabled one.
QString rejectButtonStyle(const QWidget *context) {
    // The text colour is read from the theme through `context` each time this is called, which is
    // why changeEvent calls it again on a palette change. The border colour is fixed to the light
    // consent style.
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2; "
               "border-radius: 10px; outline: none; }")
        .arg(AuthPalette::css(AppColors::textSecondary(context)),
             AuthPalette::css(AuthPalette::ConsentStyle::of(Brightness::light).buttonBorder));
}

// The dialog's push button with the client's focus ring over the sheet's look.
class ConsentButton : public QPushButton {
public:
    ConsentButton(const QString &text, QWidget *parent) : QPushButton(text, parent) { FocusRing::install(this); }

protected:
    // The stylesheet look is painted first and the ring over it. The ring uses radius 10 to match
    // the 10px border-radius of both button styles, and is drawn only while FocusRing reports that
    // it shows.
    void paintEvent(QPaintEvent *event) override {
        QPushButton::paintEvent(event);
        if (!FocusRing::shows(this)) return;
        QPainter p(this);
        FocusRing::paint(p, QRectF(rect()), 10, this);
    }
};

// Both buttons share the font, the cursor and a minimum height of 14 * 2 + 20 = 48. `filled` picks
// the agree style with the consent fill; otherwise the outline style comes from rejectButtonStyle,
// with `parent` as its colour context.
QPushButton *button(const QString &text, bool filled, QWidget *parent) {
    auto *pushButton = new ConsentButton(text, parent);
    pushButton->setCursor(Qt::PointingHandCursor);
    pushButton->setFont(AppFonts::ui(AppFonts::Size::body, AppFonts::kMedium));
    pushButton->setMinimumHeight(14 * 2 + 20);
    const auto style = AuthPalette::ConsentStyle::of(Brightness::light);
    pushButton->setStyleSheet(
        filled ? QStringLiteral(
                     "QPushButton { background: %1; color: %2; border: none; border-radius: 10px; outline: none; }")
                     .arg(AuthPalette::css(style.buttonFill), AuthPalette::css(style.onButton))
               : rejectButtonStyle(parent));
    return pushButton;
}

}  // namespace

// The layout runs title, body, buttons. The body gets stretch 1, so the scroll area takes whatever
// height the 560 limit leaves after the fixed rows; 360 is the narrowest the box may become.
PrivacyConsentDialog::PrivacyConsentDialog(QWidget *window) : OverlayDialog(window, privacyConsentFrame()) {
    setObjectName(QStringLiteral("PrivacyConsentDialog"));
    QWidget *const box_ = box();
    box_->setMaximumSize(480, 560);
    box_->setMinimumWidth(360);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(0, 0, 0, 20);
    col->setSpacing(0);
    addTitle(col);
    col->addWidget(buildBody(), 1);
    addButtons(col);

    // agree_, reject_, agreementLink_ and privacyLink_ are set by buildBody and addButtons above,
    // so these connections must come after those calls.
    connect(agree_, &QAbstractButton::clicked, this, &PrivacyConsentDialog::onAgree);
    connect(reject_, &QAbstractButton::clicked, this, &PrivacyConsentDialog::onReject);
    // The dialog lies over the whole window, above the routed pages: a document pushed on the
    // router would open beneath it, where it could be neither read nor left.
    connect(agreementLink_, &QAbstractButton::clicked, this, [this] { openDocument(&makeUserAgreementPage); });
    connect(privacyLink_, &QAbstractButton::clicked, this, [this] { openDocument(&makePrivacyPolicyPage); });

    // Opening at the end of construction means that creating the dialog shows it; checkAndShow
    // relies on this and never calls open itself.
    open();
}

// The title with its icon, and the rule below it.
void PrivacyConsentDialog::addTitle(QVBoxLayout *col) {
    QWidget *const box_ = box();
    auto *title = new QWidget(box_);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(24, 20, 24, 16);
    titleRow->addWidget(new IconView(AppIcons::named(0xe88e), 24,
                                     fixedColor(AuthPalette::ConsentStyle::of(Brightness::light).icon),
                                     title));  // privacy tip
    titleRow->addSpacing(10);
    titleRow->addWidget(
        new StyledText(QStringLiteral("隐私政策与用户协议"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                       tokenOf(AppColors::textPrimary), title),
        1);
    col->addWidget(title);
    // A one-pixel-high widget, filled through its stylesheet with the light consent rule colour,
    // serves as the line under the title.
    auto *rule = new QWidget(box_);
    rule->setFixedHeight(1);
    rule->setStyleSheet(
        QStringLiteral("background: %1;").arg(AuthPalette::css(AuthPalette::ConsentStyle::of(Brightness::light).rule)));
    col->addWidget(rule);
}

// The scrolled introduction, the two document links and the privacy summary.
QWidget *PrivacyConsentDialog::buildBody() {
    // widgetResizable makes the body follow the viewport's width, so wrapped text reflows instead
    // of scrolling sideways.
    auto *scroll = new QScrollArea(box());
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Neither the viewport nor the body fills its background, so the box fill drawn by the frame
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll);
    auto *body = new QWidget();
    body->setAutoFillBackground(false);
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(24, 16, 24, 16);
    bodyCol->setSpacing(8);
    auto *intro =
        new StyledText(QStringLiteral("欢迎使用澜策®投研智能体产品。在使用本产品前，请您仔细阅读并同意以下协议："),
                       AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textPrimary), body);
    intro->setWrap(true);
    intro->setLineHeight(1.8);
    bodyCol->addWidget(intro);
    // Both links are StyledButtons whose clicked signals the constructor connects to openDocument
    // with the matching page maker.
    agreementLink_ =
        new StyledButton(AuthPalette::consentLinkRow(AppIcons::glyph(57914)), QStringLiteral("《用户协议》"), body);
    privacyLink_ =
        new StyledButton(AuthPalette::consentLinkRow(AppIcons::glyph(57914)), QStringLiteral("《隐私政策》"), body);
    bodyCol->addWidget(agreementLink_);
    bodyCol->addWidget(privacyLink_);
    bodyCol->addWidget(buildSummary(body));
    scroll->setWidget(body);
    return scroll;
}

QWidget *PrivacyConsentDialog::buildSummary(QWidget *body) {
    auto *summary = new QWidget(body);
    summary->setObjectName(QStringLiteral("PrivacySummary"));
    // The selector names the object, so the fill, border and radius apply to the summary box alone
    // and not to the StyledText children inside it.
    summary->setStyleSheet(
        QStringLiteral("#PrivacySummary { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(AuthPalette::css(AuthPalette::ConsentStyle::of(Brightness::light).summaryFill),
                 AuthPalette::css(AuthPalette::ConsentStyle::of(Brightness::light).summaryBorder)));
    auto *sumCol = new QVBoxLayout(summary);
    sumCol->setContentsMargins(14, 12, 14, 12);
    sumCol->addWidget(new StyledText(QStringLiteral("隐私政策摘要"),
                                     AppFonts::ui(AppFonts::Size::compact, AppFonts::kSemiBold),
                                     tokenOf(AppColors::textPrimary), summary));
    // Adds one wrapped caption per line of LegalTexts::privacySummary, in order; with an empty
    // list the box holds only its heading.
    for (const QString &line : LegalTexts::privacySummary()) {
        auto *item =
            new StyledText(line, AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textSecondary), summary);
        item->setWrap(true);
        item->setLineHeight(1.8);
        sumCol->addWidget(item);
    }
    return summary;
}

void PrivacyConsentDialog::addButtons(QVBoxLayout *col) {
    QWidget *const box_ = box();
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 8, 24, 0);
    buttons->setSpacing(16);
    // reject_ is set here, and only from then on can changeEvent restyle it. Reject is added first
    // so it sits on the left, and stretch 1 on both gives the two buttons equal widths.
    reject_ = button(QStringLiteral("拒绝退出"), false, box_);
    agree_ = button(QStringLiteral("同意并继续"), true, box_);
    buttons->addWidget(reject_, 1);
    buttons->addWidget(agree_, 1);
    col->addLayout(buttons);
}

void PrivacyConsentDialog::changeEvent(QEvent *event) {
    OverlayDialog::changeEvent(event);
    // The reject style carries the theme's secondary text colour, so a palette change must rebuild
    // it. reject_ starts null, so a change that arrives before addButtons is skipped. The agree
    // style uses fixed colours and is left as it is.
    if (event->type() == QEvent::PaletteChange && reject_)
        static_cast<QPushButton *>(reject_)->setStyleSheet(rejectButtonStyle(this));
}

QCoro::Task<> PrivacyConsentDialog::checkAndShow(QWidget *context) {
    // Returns at once when consent is already stored or no context is given, so the caller resumes
    // without anything being shown.
    if (SettingsStore::getBool(QStringLiteral("privacy_agreed"), false)) co_return;
    if (!context) co_return;
    // The dialog's parent is the top-level window, so the overlay covers all of it; the
    // constructor opens it.
    auto *dialog = new PrivacyConsentDialog(context->window());
    // Suspends until the dialog emits closed, whichever path (agree, reject or dismiss) led there.
    co_await awaitAnswer(context, dialog, &PrivacyConsentDialog::closed, false);
}

void PrivacyConsentDialog::openDocument(LegalPage *(*make)(std::function<void()>)) {
    // Only one document at a time: while documentLayer_ still points to a live layer, further link
    // clicks do nothing. Because it is a QPointer, it clears once the layer is deleted, and the
    // next click opens a new layer.
    if (documentLayer_) return;
    // The layer's parent is the dialog's own parent, the window. It is a sibling that can lie
    // above the dialog, not a child inside its box.
    auto *layer = new DocumentLayer(parentWidget());
    layer->closeWith(this);
    documentLayer_ = layer;
    QPointer<PrivacyConsentDialog> self(this);
    // `make` builds the page and receives this back action. Both captures are QPointers because
    // the page may call it after the layer or the dialog has gone. The layer is hidden at once and
    // deleted later, and focus returns to the dialog so that keyboard use carries on there.
    layer->open(make([self, layer = QPointer<DocumentLayer>(layer)] {
        if (layer) {
            layer->hide();
            layer->deleteLater();
        }
        if (self) self->setFocus();
    }));
}

LegalPage *PrivacyConsentDialog::document() const {
    auto *layer = static_cast<DocumentLayer *>(documentLayer_.data());
    // A layer that the back action has hidden but that is not yet deleted counts as no document.
    return layer && layer->isVisible() ? layer->page() : nullptr;
}

void PrivacyConsentDialog::onAgree() {
    // The dialog stays until the choice is really stored; the user can press again.
    if (!SettingsStore::setBool(QStringLiteral("privacy_agreed"), true)) return;
    close();
}

void PrivacyConsentDialog::onReject() {
    // close() runs first, so closed is emitted before the process is asked to end.
    // quitApplication, when set, takes the place of QCoreApplication::quit.
    close();
    // Ends the process even when the tray would keep it resident.
    if (quitApplication)
        quitApplication();
    else
        QCoreApplication::quit();
}

void PrivacyConsentDialog::close() {
    // Emits closed only when answer(0) returns true. Agree, reject and dismiss all end through
    // this one check.
    if (answer(0)) Q_EMIT closed();
}
