/*
 * Shows the date filter as a label and two clickable boxes, one for each side of the range. A
 * click runs pickDate for that side as a detached coroutine. It derives picker bounds from today
 * and that side's current day, awaits the replaceable picker, merges the chosen day into the draft
 * through DateRules::applyPick, shows the result and emits changed. setDraft is the only place the
 * boxes get their dates, so they always show draft_.
 */
#include "features/credit/pages/date_filter_bar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/field_frame.h"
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

CreditPalette::DateBoxStyle dateBoxStyle(const QWidget *w) {
    return CreditPalette::DateBoxStyle::of(AppTheme::brightnessOf(w));
}

// One side's box: a calendar glyph and the day (or "请选择").
class DateBox : public QAbstractButton {
public:
    explicit DateBox(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // Height comes from the style of the theme at construction; width follows the layout.
        setFixedHeight(dateBoxStyle(this).height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setDate(const std::optional<QDate> &date) {
        date_ = date;
        // The shown text comes from DateRules::fmt, also for an empty date, and paintEvent draws
        // it in the placeholder colour.
        setText(DateRules::fmt(date));
        update();
    }
    QSize sizeHint() const override {
        const auto s = dateBoxStyle(this);
        return {s.width, s.height};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto s = dateBoxStyle(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        FieldFrameStyle frame = s.frame;
        if (underMouse()) frame.fill = s.hoverFill;
        paintFieldFrame(p, QRectF(rect()), frame);
        p.setFont(AppFonts::icons(s.iconSize));
        p.setPen(s.icon);
        p.drawText(QRect(s.iconLeft, 0, s.iconWidth, height()), Qt::AlignCenter,
                   CreditIcons::glyph(CreditIcons::kCalendar));
        p.setFont(AppFonts::number(s.fontSize, s.fontWeight));
        p.setPen(date_ ? s.date : s.placeholder);
        p.drawText(QRect(s.textLeft, 0, width() - s.textLeft - s.textRight, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }

private:
    std::optional<QDate> date_;
};

}  // namespace

DateFilterBar::DateFilterBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DateFilterBar"));
    // The default picker opens the date dialog; tests replace this function.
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
    // The bar starts with an empty draft, so both boxes start with no day.
    setDraft({});
}

void DateFilterBar::setDraft(const DateDraft &draft) {
    draft_ = draft;
    // The casts hold because start_ and end_ are only ever the DateBoxes created in the
    // constructor.
    static_cast<DateBox *>(start_)->setDate(draft.start);
    static_cast<DateBox *>(end_)->setDate(draft.end);
}

QCoro::Task<> DateFilterBar::pickDate(bool forStart) {
    CoroGuard guard(this);
    // The bounds depend on today and on the day this side already has, which may be empty.
    const auto bounds = DateRules::pickerBounds(Clock::nowLocal().date(), forStart ? draft_.start : draft_.end);
    // A local copy keeps this pick going even if picker is replaced while the dialog is open.
    const auto pick = picker;
    QPointer<QWidget> context(this);
    const std::optional<QDate> picked = co_await guard(pick(context, bounds));
    // A cancelled pick leaves the draft unchanged and emits nothing.
    if (!picked) co_return;
    const DateDraft next = DateRules::applyPick(draft_, forStart, *picked);
    setDraft(next);
    // changed fires for every new draft, even when only one side is set.
    Q_EMIT changed(next);
}
