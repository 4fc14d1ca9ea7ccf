#include "features/credit/pages/date_filter_bar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/pages/date_picker_dialog.h"
#include "utils/async.h"
#include "utils/clock.h"
#include "utils/coro_guard.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace {

// One side's box: a calendar glyph and the day (or "请选择").
class DateBox : public QAbstractButton {
public:
    explicit DateBox(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setDate(const std::optional<QDate> &date) {
        date_ = date;
        setText(DateRules::fmt(date));
        update();
    }
    QSize sizeHint() const override { return {120, 36}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Brightness b = AppTheme::brightnessOf(this);
        const auto s = CreditPalette::SelectableStyle::of(b);
        p.setPen(QPen(s.border, 1));
        p.setBrush(underMouse() ? s.hover : s.fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setFont(AppFonts::icons(16));
        p.setPen(AppColors::textTertiary(b));
        p.drawText(QRect(10, 0, 18, height()), Qt::AlignCenter, CreditIcons::glyph(CreditIcons::kCalendar));
        p.setFont(AppFonts::number(AppFonts::Size::compact, AppFonts::kMedium));
        p.setPen(date_ ? AppColors::textPrimary(b) : AppColors::textQuaternary(b));
        p.drawText(QRect(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::optional<QDate> date_;
};

}  // namespace

DateFilterBar::DateFilterBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DateFilterBar"));
    picker = [](QPointer<QWidget> context, DateRules::PickerBounds bounds) {
        return DatePickerDialog::pick(std::move(context), bounds);
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(creditText(QStringLiteral("日期范围"), AppFonts::Size::compact, AppFonts::kMedium,
                              tokenOf(AppColors::textSecondary), this));
    auto *start = new DateBox(this);
    auto *end = new DateBox(this);
    start->setObjectName(QStringLiteral("DateStart"));
    end->setObjectName(QStringLiteral("DateEnd"));
    start_ = start;
    end_ = end;
    row->addWidget(start, 1);
    row->addWidget(creditText(QStringLiteral("~"), AppFonts::Size::compact, AppFonts::kRegular,
                              tokenOf(AppColors::textTertiary), this));
    row->addWidget(end, 1);
    connect(start, &QAbstractButton::clicked, this, [this] { detach(pickDate(true)); });
    connect(end, &QAbstractButton::clicked, this, [this] { detach(pickDate(false)); });
    setDraft({});
}

void DateFilterBar::setDraft(const DateDraft &draft) {
    draft_ = draft;
    static_cast<DateBox *>(start_)->setDate(draft.start);
    static_cast<DateBox *>(end_)->setDate(draft.end);
}

QCoro::Task<> DateFilterBar::pickDate(bool forStart) {
    CoroGuard guard(this);
    const auto bounds = DateRules::pickerBounds(Clock::nowLocal().date(), forStart ? draft_.start : draft_.end);
    const auto pick = picker;
    QPointer<QWidget> context(this);
    const std::optional<QDate> picked = co_await guard(pick(context, bounds));
    if (!picked) co_return;
    const DateDraft next = DateRules::applyPick(draft_, forStart, *picked);
    setDraft(next);
    if (onChanged) onChanged(next);
}
