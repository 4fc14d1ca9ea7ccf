/*
 * Shows a card over the window with a title, a bounded calendar and cancel and OK buttons, and
 * turns the user's choice into a finished signal. pick() opens the dialog over the context's
 * window and awaits finished through awaitAnswer. Cancel gives nullopt, OK gives the calendar's
 * selected day, and activating a day gives that day. Each choice goes through answer(), and
 * finished is emitted only when answer() accepts it. The destructor emits nullopt if nothing was
 * answered, so an awaiter still gets a result when the dialog goes away unanswered.
 */
#include "features/credit/pages/date_picker_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_date_calendar.h"
#include "features/credit/pages/credit_widgets.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

// A card 360 by 380 (less in a smaller window), with the shell's backdrop as it is at opening.
OverlayDialog::Frame datePickerFrame(QWidget *window) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(CreditPalette::CardStyle::of(AppTheme::brightnessOf(window)).backdrop);
    f.width = 360;
    f.sideMargin = 16;
    f.height = 380;
    f.verticalMargin = 16;
    // Fill and border are functions of the widget, so they follow the theme each time the card
    // paints, unlike the dim colour.
    f.boxFill = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).fill; };
    f.boxBorder = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).border; };
    f.borderWidth = 1;
    f.radius = 18;
    return f;
}

}  // namespace

DatePickerDialog::DatePickerDialog(QWidget *window, const DateRules::PickerBounds &bounds)
    : OverlayDialog(window, datePickerFrame(window)) {
    setObjectName(QStringLiteral("DatePickerDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(12);
    col->addWidget(creditText(QStringLiteral("选择日期"), AppFonts::Size::subtitle, AppFonts::kSemiBold,
                              tokenOf(AppColors::textPrimary), panel));
    // The client's one calendar; days outside the bounds cannot be picked and are greyed.
    calendar_ = new AppDateCalendar(bounds.first, bounds.last, bounds.initial, panel);
    col->addWidget(calendar_, 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *cancel =
        new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::text, 36), QStringLiteral("取消"), panel);
    auto *ok =
        new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::filled, 36), QStringLiteral("确定"), panel);
    cancel->setObjectName(QStringLiteral("DatePickerCancel"));
    ok->setObjectName(QStringLiteral("DatePickerOk"));
    cancel_ = cancel;
    ok_ = ok;
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    connect(cancel, &QAbstractButton::clicked, this, [this] { choose(std::nullopt); });
    connect(ok, &QAbstractButton::clicked, this, [this] { choose(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) { choose(date); });
    // The dialog opens itself, so constructing it is enough to show it.
    open();
}

DatePickerDialog::~DatePickerDialog() {
    if (!isAnswered()) Q_EMIT finished(std::nullopt);
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QPointer<QWidget> context, DateRules::PickerBounds bounds) {
    // If the context widget is already gone, no dialog opens and the pick ends empty.
    if (!context) co_return std::nullopt;
    auto *dialog = new DatePickerDialog(context->window(), bounds);
    const std::optional<QDate> date =
        co_await awaitAnswer(context, dialog, &DatePickerDialog::finished, std::optional<QDate>());
    co_return date;
}

QList<DatePickerDialog *> DatePickerDialog::shownIn(QWidget *window) {
    return OverlayDialog::shownIn<DatePickerDialog>(window);
}

void DatePickerDialog::choose(std::optional<QDate> date) {
    // A date is answered with code 1 and a cancel with code 0.
    if (answer(date ? 1 : 0)) Q_EMIT finished(date);
}
