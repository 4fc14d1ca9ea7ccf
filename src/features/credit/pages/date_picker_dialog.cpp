#include "features/credit/pages/date_picker_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_date_calendar.h"
#include "features/credit/pages/credit_widgets.h"
#include "utils/dialog_answer.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget *window, const DateRules::PickerBounds &bounds)
    : WindowOverlay(window, CreditPalette::CardStyle::of(AppTheme::brightnessOf(window)).backdrop) {
    setObjectName(QStringLiteral("DatePickerDialog"));
    box_ = new QWidget(this);
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(20, 18, 20, 14);
    col->setSpacing(12);
    col->addWidget(
        creditText(QStringLiteral("选择日期"), 16, AppFonts::kSemiBold, tokenOf(AppColors::textPrimary), box_));
    // The client's one calendar; days outside the bounds cannot be picked and are greyed.
    calendar_ = new AppDateCalendar(bounds.first, bounds.last, bounds.initial, box_);
    col->addWidget(calendar_, 1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *cancel = new CreditButton(QStringLiteral("取消"), CreditButton::Kind::text, box_, {}, 36);
    auto *ok = new CreditButton(QStringLiteral("确定"), CreditButton::Kind::filled, box_, {}, 36);
    cancel->setObjectName(QStringLiteral("DatePickerCancel"));
    ok->setObjectName(QStringLiteral("DatePickerOk"));
    cancel_ = cancel;
    ok_ = ok;
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    connect(cancel, &QAbstractButton::clicked, this, [this] { answer(std::nullopt); });
    connect(ok, &QAbstractButton::clicked, this, [this] { answer(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) { answer(date); });
    present();
}

DatePickerDialog::~DatePickerDialog() {
    if (!answered_) {
        answered_ = true;
        Q_EMIT finished(std::nullopt);
    }
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QPointer<QWidget> context, DateRules::PickerBounds bounds) {
    if (!context) co_return std::nullopt;
    auto *dialog = new DatePickerDialog(context->window(), bounds);
    dialog->closeWith(context);
    const std::optional<QDate> date =
        co_await awaitDialogAnswer(dialog, &DatePickerDialog::finished, std::optional<QDate>());
    co_return date;
}

QList<DatePickerDialog *> DatePickerDialog::shownIn(QWidget *window) {
    QList<DatePickerDialog *> out;
    for (DatePickerDialog *d : window->findChildren<DatePickerDialog *>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible() && !d->answered_) out << d;
    }
    return out;
}

void DatePickerDialog::answer(std::optional<QDate> date) {
    if (answered_) return;
    answered_ = true;
    hide();
    deleteLater();
    Q_EMIT finished(date);
}

void DatePickerDialog::resizeEvent(QResizeEvent *) {
    const int w = qMin(360, width() - 32);
    const int h = qMin(380, height() - 32);
    box_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void DatePickerDialog::paintEvent(QPaintEvent *event) {
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto s = CreditPalette::CardStyle::of(AppTheme::brightnessOf(this));
    p.setPen(QPen(s.border, 1));
    p.setBrush(s.fill);
    p.drawRoundedRect(QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

void DatePickerDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!box_->geometry().contains(event->position().toPoint())) answer(std::nullopt);
}

void DatePickerDialog::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event->key() == Qt::Key_Escape) answer(std::nullopt);
}
