/*
 * Builds a full-window page for a legal document and opens it on the router. LegalPage stacks a
 * top bar (back arrow and title), a one-pixel rule, and a scroll area. The scroll area holds the
 * title, the update line, each section's title and wrapped content, the risk footer and a "关闭"
 * button. The back arrow and the close button both call the same onBack. The make functions pick
 * the title and sections for each document. The push functions push the page with an onBack that
 * pops the router through a QPointer.
 */
#include "features/legal/legal_pages.h"

#include "app/router/app_router.h"
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_text.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The rule's colour is set once by style sheet from the light document palette, so it does not
// change with the page's brightness.
QWidget *hline(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(false);
    line->setStyleSheet(
        QStringLiteral("background: %1;")
            .arg(WidgetPalette::styleSheetColor(WidgetPalette::DocumentPageStyle::of(Brightness::light).rule)));
    return line;
}
}  // namespace

LegalPage::LegalPage(const QString &title, std::function<void()> onBack, const QList<LegalSection> &sections,
                     QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LegalPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // buildTopBar sets `back_` and buildDocument sets `close_`. Both must run before the connects
    // below use those members.
    root->addWidget(buildTopBar(title));
    root->addWidget(hline(this));
    root->addWidget(buildDocument(title, sections));

    // Each lambda holds its own copy of onBack. An empty function makes both buttons do nothing.
    connect(back_, &QAbstractButton::clicked, this, [onBack] {
        if (onBack) onBack();
    });
    connect(close_, &QAbstractButton::clicked, this, [onBack] {
        if (onBack) onBack();
    });
}

// The back arrow and the title.
QWidget *LegalPage::buildTopBar(const QString &title) {
    auto *bar = new QWidget(this);
    bar->setFixedHeight(52);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 16, 0);
    // `back_` must be created here, since the constructor connects it only after this builder
    // returns.
    back_ =
        new StyledButton(ButtonStyles::glyph(AppIcons::named(0xe5c4), 18, ButtonStyles::toneOf(AppColors::textPrimary)),
                         bar);  // arrow_back
    back_->setToolTip(QStringLiteral("返回"));
    barRow->addWidget(back_);
    barRow->addSpacing(8);
    barRow->addWidget(new StyledText(title, AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                                     tokenOf(AppColors::textPrimary), bar));
    barRow->addStretch();
    return bar;
}

// The title, the date, the sections, the risk footer and "关闭", scrolled.
QWidget *LegalPage::buildDocument(const QString &title, const QList<LegalSection> &sections) {
    auto *scroll = new QScrollArea(this);
    // A QScrollArea has no Tab stop, so Tab focus goes to the widgets it scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    // The body widget resizes with the viewport, so its wrapped section text reflows to the page
    // width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // The body has no parent until setWidget below hands it to the scroll area.
    auto *body = new QWidget();
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(new StyledText(title, AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                     tokenOf(AppColors::textPrimary), body));
    column->addSpacing(6);
    column->addWidget(new StyledText(LegalTexts::kUpdatedOn, AppFonts::ui(AppFonts::Size::caption),
                                     tokenOf(AppColors::textTertiary), body));
    column->addSpacing(20);
    // Each section adds its title, 10 px, the wrapped content at 1.8 line height, and 20 px. An
    // empty list goes straight from the update line to the footer.
    for (const LegalSection &section : sections) {
        column->addWidget(new StyledText(section.title, AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
                                         tokenOf(AppColors::textPrimary), body));
        column->addSpacing(10);
        auto *content = new StyledText(section.content, AppFonts::ui(AppFonts::Size::compact),
                                       tokenOf(AppColors::textSecondary), body);
        content->setWrap(true);
        content->setLineHeight(1.8);
        column->addWidget(content);
        column->addSpacing(20);
    }
    // The footer is created with false and is centred horizontally in the column.
    column->addWidget(new AppRiskFooter(false, body), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    close_ = new StyledButton(ButtonStyles::outlinedFooter(ButtonStyles::toneOf(AppColors::textPrimary),
                                                           ButtonStyles::toneOf(AppColors::borderSubtle)),
                              QStringLiteral("关闭"), body);
    column->addWidget(close_);
    // The trailing stretch keeps a short document at the top of the viewport.
    column->addStretch();
    scroll->setWidget(body);
    return scroll;
}

void LegalPage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The background is taken from the page's current brightness on every paint.
    painter.fillRect(rect(), WidgetPalette::DocumentPageStyle::of(AppTheme::brightnessOf(this)).background);
}

LegalPage *makeUserAgreementPage(std::function<void()> onBack) {
    return new LegalPage(QStringLiteral("用户协议"), std::move(onBack), LegalTexts::userAgreement());
}

LegalPage *makePrivacyPolicyPage(std::function<void()> onBack) {
    return new LegalPage(QStringLiteral("隐私政策"), std::move(onBack), LegalTexts::privacyPolicy());
}

void pushUserAgreement(AppRouter &router) {
    // The QPointer makes a back press after the router is destroyed do nothing, instead of calling
    // pop on a dead router.
    QPointer<AppRouter> guarded(&router);
    router.pushPage(makeUserAgreementPage([guarded] {
        if (guarded) guarded->pop();
    }));
}

void pushPrivacyPolicy(AppRouter &router) {
    QPointer<AppRouter> guarded(&router);
    router.pushPage(makePrivacyPolicyPage([guarded] {
        if (guarded) guarded->pop();
    }));
}
