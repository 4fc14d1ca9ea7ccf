/*
 * Shows the account balance held by CreditAccountNotifier. The card has two parts: a spinner row
 * while the account state is empty, and the available figure and frozen pill once it is present.
 * refresh switches between them and fills in the figures; it runs once at construction and again
 * on every changed signal. The gradient background is painted by the card itself.
 */
#include "features/credit/pages/balance_card.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_icons.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_rules.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Returns a token that looks up the card text colour for whatever widget it is given, so the
// colour follows that widget's brightness.
ColorToken cardText() {
    return [](const QWidget *w) { return CreditPalette::BalanceCardStyle::of(AppTheme::brightnessOf(w)).text; };
}
ColorToken cardTextSoft() {
    return [](const QWidget *w) { return CreditPalette::BalanceCardStyle::of(AppTheme::brightnessOf(w)).textSoft; };
}
}  // namespace

BalanceCard::BalanceCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BalanceCard"));
    // The style is read once here for padding and figure size; paintEvent reads it again on each
    // paint.
    const auto style = CreditPalette::BalanceCardStyle::of(AppTheme::brightnessOf(this));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(style.padH, style.padV, style.padH, style.padV);

    loading_ = new QWidget(this);
    auto *loadingRow = new QHBoxLayout(loading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new ArcSpinner(16, cardText(), ArcStroke::scaled(16), loading_));
    loadingRow->addWidget(
        creditText(QStringLiteral("加载中..."), AppFonts::Size::compact, AppFonts::kRegular, cardText(), loading_));
    loadingRow->addStretch(1);
    col->addWidget(loading_);

    content_ = new QWidget(this);
    auto *content = new QVBoxLayout(content_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    auto *label = new QHBoxLayout();
    label->setSpacing(6);
    label->addWidget(new IconView(CreditIcons::glyph(CreditIcons::kWallet), 18, cardTextSoft(), content_));
    label->addWidget(
        creditText(QStringLiteral("余额"), AppFonts::Size::compact, AppFonts::kMedium, cardTextSoft(), content_));
    label->addStretch(1);
    content->addLayout(label);
    auto *value = new QHBoxLayout();
    value->setSpacing(6);
    available_ =
        new AppNumText(QString(), style.figureSize, AppFonts::kBold, cardText(), Qt::ElideNone, std::nullopt, content_);
    available_->setObjectName(QStringLiteral("BalanceAvailable"));
    value->addWidget(available_, 0, Qt::AlignBottom);
    value->addWidget(
        creditText(QStringLiteral("积分"), AppFonts::Size::body, AppFonts::kMedium, cardTextSoft(), content_), 0,
        Qt::AlignBottom);
    value->addStretch(1);
    content->addLayout(value);
    frozen_ = new CreditPill(
        CreditIcons::glyph(CreditIcons::kLock), QString(),
        [](const QWidget *w) { return CreditPalette::BalanceCardStyle::of(AppTheme::brightnessOf(w)).pillFill; },
        cardText(), content_, AppFonts::Size::caption);
    content->addWidget(frozen_, 0, Qt::AlignLeft);
    col->addWidget(content_);

    // Connecting before the first refresh means no account change is missed between the two steps.
    connect(&CreditAccountNotifier::instance(), &CreditAccountNotifier::changed, this, &BalanceCard::refresh);
    refresh();
}

bool BalanceCard::isLoadingShown() const {
    // Uses isHidden rather than isVisible, so the answer does not depend on the card itself being
    // on screen.
    return !loading_->isHidden();
}

QString BalanceCard::availableText() const {
    return available_->text();
}

QString BalanceCard::frozenText() const {
    // Returns an empty string while the pill is hidden, even though its text is still set.
    return frozen_->isHidden() ? QString() : frozen_->text();
}

void BalanceCard::refresh() {
    const auto &account = CreditAccountNotifier::instance().state();
    // With no account state only the spinner shows, and the figures keep their last text.
    loading_->setVisible(!account);
    content_->setVisible(account.has_value());
    if (!account) return;
    available_->setText(RechargeRules::money(account->available));
    // The pill shows only for a frozen amount above zero, but its text is rewritten every time.
    frozen_->setVisible(account->frozen > 0);
    frozen_->setText(QStringLiteral("冻结中: ") + RechargeRules::money(account->frozen) + QStringLiteral(" 积分"));
}

void BalanceCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto s = CreditPalette::BalanceCardStyle::of(AppTheme::brightnessOf(this));
    // The gradient runs diagonally from the top-left to the bottom-right corner.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, s.from);
    g.setColorAt(1, s.to);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
}
