#include "features/credit/credit_balance_chip.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_num_text.h"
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

QColor statusColor(const CreditBalanceStatus &s, const QWidget *w) {
    if (s.loading) return AppColors::textTertiary(w);
    if (s.status == QLatin1String("critical")) return CreditPalette::danger();
    if (s.status == QLatin1String("warning")) return CreditPalette::warning();
    return CreditPalette::brand();
}
}  // namespace

CreditBalanceChip::CreditBalanceChip(std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("CreditBalanceChip"));
    setToolTip(QStringLiteral("点击查看账户中心"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPaddingH, 0, kPaddingH + kMarginRight, 0);
    row->setSpacing(0);
    auto colour = [](const QWidget *w) {
        const auto *chip = qobject_cast<const CreditBalanceChip *>(w->parentWidget());
        return chip ? chip->valueColor() : AppColors::textTertiary(w);
    };
    bolt_ = new IconView(AppIcons::named(kBolt), 14, colour, this);
    row->addWidget(bolt_);
    row->addSpacing(4);
    value_ = new AppNumText(QString(), AppFonts::Size::compact, AppFonts::kSemiBold, colour, Qt::ElideNone,
                            std::nullopt, this);
    row->addWidget(value_);
    row->addSpacing(2);
    auto *unit = new StyledText(QStringLiteral("积分"), AppFonts::ui(AppFonts::Size::micro),
                                tokenOf(AppColors::textTertiary), this);
    unit->setLetterSpacing(0.3);
    row->addWidget(unit);

    wasRunning_ = ModelRunningNotifier::instance().state();
    connect(&CreditStatusNotifier::instance(), &CreditStatusNotifier::changed, this, &CreditBalanceChip::refresh);
    connect(&ModelRunningNotifier::instance(), &ModelRunningNotifier::changed, this,
            &CreditBalanceChip::onRunningChanged);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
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
    updateGeometry();
}

void CreditBalanceChip::onRunningChanged(bool running) {
    const bool was = wasRunning_;
    wasRunning_ = running;
    if (!was || running) return;
    SingleShot::start(refreshDelay, this, [] {
        detach(CreditAccountNotifier::instance().fetch());
        detach(CreditStatusNotifier::instance().fetch());
    });
}

void CreditBalanceChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    const QColor fill = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -kMarginRight - 0.25, -0.25);
    p.setPen(QPen(AppColors::borderSubtle(this), 0.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, kRadius, kRadius);
}
