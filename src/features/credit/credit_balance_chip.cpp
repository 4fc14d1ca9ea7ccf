/*
 * Shows the available credits from CreditStatusNotifier in the title bar and redraws on each
 * change. The bolt and the number read their colour at paint time through the parent chip's
 * valueColor, so refresh only resets the text and asks for repaints. The chip also watches
 * ModelRunningNotifier: when a run stops being submitted, it refetches both the account and the
 * status after refreshDelay.
 */
#include "features/credit/credit_balance_chip.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/focus_ring.h"
#include "design/widgets/styled_text.h"
#include "features/credit/credit_providers.h"
#include "utils/async.h"
#include "utils/single_shot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {
constexpr char16_t kBolt = 0xea0b;

CreditPalette::BalanceChipStyle balanceChipStyle(const QWidget *w) {
    return CreditPalette::BalanceChipStyle::of(AppTheme::brightnessOf(w));
}

QColor statusColor(const CreditBalanceStatus &s, const QWidget *w) {
    const CreditPalette::BalanceChipStyle style = balanceChipStyle(w);
    // Loading is tested first, so a loading state takes the loading colour whatever its status
    // string; any unknown string counts as normal.
    if (s.loading) return style.loading;
    if (s.status == QLatin1String("critical")) return style.critical;
    if (s.status == QLatin1String("warning")) return style.warning;
    return style.normal;
}
}  // namespace

CreditBalanceChip::CreditBalanceChip(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CreditBalanceChip"));
    setToolTip(QStringLiteral("点击查看账户中心"));
    setCursor(Qt::PointingHandCursor);
    FocusRing::install(this);
    const CreditPalette::BalanceChipStyle s = balanceChipStyle(this);
    setFixedHeight(s.height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.paddingH, 0, s.paddingH + s.marginRight, 0);
    row->setSpacing(0);
    auto colour = [](const QWidget *w) {
        // The icon and the number are children of the chip, so their parent widget is the chip; a
        // widget under any other parent gets the loading colour.
        const auto *chip = qobject_cast<const CreditBalanceChip *>(w->parentWidget());
        return chip ? chip->valueColor() : balanceChipStyle(w).loading;
    };
    bolt_ = new IconView(AppIcons::named(kBolt), s.boltSize, colour, this);
    row->addWidget(bolt_);
    row->addSpacing(s.boltGap);
    value_ = new AppNumText(QString(), s.valueSize, s.valueWeight, colour, Qt::ElideNone, std::nullopt, this);
    row->addWidget(value_);
    row->addSpacing(s.unitGap);
    auto *unit = new StyledText(
        QStringLiteral("积分"), AppFonts::ui(s.unitSize), [](const QWidget *w) { return balanceChipStyle(w).unit; },
        this);
    unit->setLetterSpacing(s.unitLetterSpacing);
    row->addWidget(unit);

    // Seeded from the current flag so that the first change signal is compared with the real
    // previous value.
    wasRunning_ = ModelRunningNotifier::instance().state();
    connect(&CreditStatusNotifier::instance(), &CreditStatusNotifier::changed, this, &CreditBalanceChip::refresh);
    connect(&ModelRunningNotifier::instance(), &ModelRunningNotifier::changed, this,
            &CreditBalanceChip::onRunningChanged);
    // Fills in the value once, before any status signal arrives.
    refresh();
}

QString CreditBalanceChip::valueText() const {
    const CreditBalanceStatus &s = CreditStatusNotifier::instance().state();
    return s.loading ? QStringLiteral("...") : QString::number(s.available, 'f', 2);
}

QColor CreditBalanceChip::valueColor() const {
    return statusColor(CreditStatusNotifier::instance().state(), this);
}

void CreditBalanceChip::refresh() {
    value_->setText(valueText());
    bolt_->update();
    value_->update();
    // The number's width changes with its text, e.g. "..." against "1234.56", so the layout has to
    // measure it again.
    updateGeometry();
}

void CreditBalanceChip::onRunningChanged(bool running) {
    const bool was = wasRunning_;
    wasRunning_ = running;
    // Only the edge from running to not running schedules a refresh; e.g. true then false fetches,
    // while false then true, or false then false, does nothing.
    if (!was || running) return;
    SingleShot::start(refreshDelay, this, [] {
        // Both fetches are started and detached; neither result is awaited here.
        detach(CreditAccountNotifier::instance().fetch());
        detach(CreditStatusNotifier::instance().fetch());
    });
}

void CreditBalanceChip::paintEvent(QPaintEvent *) {
    const CreditPalette::BalanceChipStyle s = balanceChipStyle(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = s.borderWidth / 2;
    // The box is inset by half the border so the stroke stays inside the widget. The right margin
    // stays unpainted, matching the layout's extra right padding.
    const QRectF box = QRectF(rect()).adjusted(half, half, -s.marginRight - half, -half);
    p.setPen(QPen(s.border, s.borderWidth));
    p.setBrush(s.fill);
    p.drawRoundedRect(box, s.radius, s.radius);
    // The focus ring follows the outer edge of the same area, so its radius grows by the half
    // border.
    if (FocusRing::shows(this))
        FocusRing::paint(p, QRectF(rect()).adjusted(0, 0, -s.marginRight, 0), s.radius + half, this);
}
