/*
 * Shows an upgrade's progress by turning the service's UpdateProgress events into one of three
 * indicator pages, a stage line, an optional failure reason and a close row. Events come through
 * subscribe's listener into take, which drops only a leading downloading event. apply then stores
 * the stage, fraction and message, and refresh redraws everything from that state. refresh is the
 * only place the widgets change, so they always match stage_, fraction_ and message_, and it also
 * records each new face in history_. The constructor builds the widgets, refreshes once, opens the
 * dialog and then subscribes, in that order.
 */
#include "update/update_progress_dialog.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/widgets/styled_text.h"
#include "update/update_files.h"
#include "update/update_service.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The accent over a pale track, as UpdatePalette::ProgressBarStyle says.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget *parent) : QWidget(parent) {
        // The height comes from a default-built style once; only the colours are read again from
        // the theme at each paint.
        setFixedHeight(UpdatePalette::ProgressBarStyle{}.height);
    }
    void setFraction(double f) {
        // Clamping keeps a stray value such as 1.2 from drawing past the end of the track.
        fraction_ = std::clamp(f, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto style = UpdatePalette::ProgressBarStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r(rect());
        p.setBrush(style.track);
        p.drawRoundedRect(r, style.radius, style.radius);
        // A zero fraction draws the track alone.
        if (fraction_ <= 0) return;
        p.setBrush(style.fill);
        // The fill is never narrower than the bar is high, so a tiny fraction still shows a
        // rounded cap. On a bar 300 wide and 6 high, 1% would be 3 pixels wide but draws 6.
        p.drawRoundedRect(QRectF(r.x(), r.y(), qMax(r.height(), r.width() * fraction_), r.height()), style.radius,
                          style.radius);
    }

private:
    double fraction_ = 0;
};

}  // namespace

UpdateProgressDialog::UpdateProgressDialog(QWidget *window, UpdateService &service, bool closableOnFailure)
    : OverlayDialog(window, UpdateDialogs::frame(window, kWidth, false)),
      service_(service),
      closableOnFailure_(closableOnFailure) {
    setObjectName(QStringLiteral("UpdateProgressDialog"));
    auto *col = new QVBoxLayout(box());
    col->setContentsMargins(UpdateDialogs::kPadding, UpdateDialogs::kPadding + 4, UpdateDialogs::kPadding,
                            UpdateDialogs::kPadding + 4);
    col->setSpacing(0);
    col->addWidget(buildIndicator());
    col->addSpacing(16);
    addStageTexts(col);
    col->addWidget(buildCloseRow());
    // With closableOnFailure_ false the button quits through the platform hook instead of closing.
    // If no hook is set, the click does nothing.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (!closableOnFailure_) {
            if (service_.platform.exitProcess) service_.platform.exitProcess(0);
            return;
        }
        dismiss();
    });

    // The first refresh fills the texts and picks the page before the box is sized and shown.
    refresh();
    open();
    // At once, before the upgrade starts: a failure sent in this very turn is shown.
    subscribe();
}

// The spinner, the progress bar with its percentage, and the failure sign, one shown at a time.
QWidget *UpdateProgressDialog::buildIndicator() {
    // The page order (0 spinner, 1 bar, 2 failure sign) is what refresh's index choice relies on.
    indicator_ = new QStackedWidget(box());
    auto *spinnerPage = new QWidget(indicator_);
    auto *spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addStretch(1);
    spinner_ = new ArcSpinner(UpdatePalette::spinner(36), spinnerPage);
    spinnerRow->addWidget(spinner_);
    spinnerRow->addStretch(1);
    auto *barPage = new QWidget(indicator_);
    auto *barCol = new QVBoxLayout(barPage);
    barCol->setContentsMargins(0, 0, 0, 0);
    barCol->setSpacing(12);
    bar_ = new ProgressBar(barPage);
    barCol->addWidget(bar_);
    percent_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                              updateTone(&UpdatePalette::DialogStyle::accent), barPage);
    percent_->setAlignment(Qt::AlignCenter);
    barCol->addWidget(percent_);
    auto *failedPage = new QWidget(indicator_);
    auto *failedRow = new QHBoxLayout(failedPage);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->addStretch(1);
    failedRow->addWidget(new IconView(AppIcons::named(AppIcons::kErrorSign), 36,
                                      updateTone(&UpdatePalette::DialogStyle::failure), failedPage));
    failedRow->addStretch(1);
    indicator_->addWidget(spinnerPage);
    indicator_->addWidget(barPage);
    indicator_->addWidget(failedPage);
    return indicator_;
}

// The stage line and, below it, the failure's reason.
void UpdateProgressDialog::addStageTexts(QVBoxLayout *col) {
    text_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact),
                           updateTone(&UpdatePalette::DialogStyle::stageText), box());
    text_->setObjectName(QStringLiteral("StageText"));
    text_->setWrap(true);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(text_);
    reasonBox_ = new QWidget(box());
    auto *reasonCol = new QVBoxLayout(reasonBox_);
    reasonCol->setContentsMargins(0, 8, 0, 0);
    reason_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::caption),
                             updateTone(&UpdatePalette::DialogStyle::reasonText), reasonBox_);
    reason_->setObjectName(QStringLiteral("FailureReason"));
    reason_->setWrap(true);
    reason_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    reasonCol->addWidget(reason_);
    col->addWidget(reasonBox_);
}

QWidget *UpdateProgressDialog::buildCloseRow() {
    closeRow_ = new QWidget(box());
    auto *closeRow = new QHBoxLayout(closeRow_);
    closeRow->setContentsMargins(0, 16, 0, 0);
    closeRow->addStretch(1);
    // A forced upgrade that failed leaves nothing to go back to: the way out is quitting.
    close_ = new StyledButton(UpdatePalette::textButton(false),
                              closableOnFailure_ ? QStringLiteral("关闭") : QStringLiteral("退出"), closeRow_);
    closeRow->addWidget(close_);
    closeRow->addStretch(1);
    return closeRow_;
}

void UpdateProgressDialog::subscribe() {
    // subscribed_ turns repeated calls into no-ops, so the listener is installed only once per
    // dialog.
    if (subscribed_) return;
    subscribed_ = true;
    // The listener outlives the dialog and ignores events once it is gone.
    service_.setProgressListener([self = QPointer<UpdateProgressDialog>(this)](const UpdateProgress &event) {
        if (self) self->take(event);
    });
}

void UpdateProgressDialog::take(const UpdateProgress &event) {
    // sawEvent_ flips on the first event of any stage, so a first event that is verifying or
    // failed is shown. Only a leading downloading event is skipped.
    const bool first = !sawEvent_;
    sawEvent_ = true;
    // The upgrade's opening "start of the download" is not shown: the dialog starts with its own text.
    if (first && event.stage == UpdateStage::downloading) return;
    apply(event);
}

void UpdateProgressDialog::apply(const UpdateProgress &event) {
    stage_ = event.stage;
    // An event with no progress clears fraction_, which switches the view from the bar back to the
    // spinner. An event with no message gives an empty text.
    fraction_ = event.progress;
    message_ = event.message.value_or(QString());
    refresh();
}

bool UpdateProgressDialog::showsBar() const {
    // Both are needed: a download whose total is unknown keeps the spinner.
    return stage_ == UpdateStage::downloading && fraction_.has_value();
}

QString UpdateProgressDialog::stageText(UpdateStage stage, const QString &message) {
    switch (stage) {
        case UpdateStage::downloading:
            // Downloading shows the service's own message when one came, such as a line with the
            // percentage, and a generic line otherwise.
            return message.isEmpty() ? QStringLiteral("正在下载更新…") : message;
        case UpdateStage::verifying:
            return QStringLiteral("正在校验安装包完整性…");
        case UpdateStage::installing:
            return QStringLiteral("正在安装新版，请稍候…");
        case UpdateStage::failed:
            return QStringLiteral("升级失败，请稍后重试");
        case UpdateStage::idle:
            break;
    }
    // idle, and any value outside the enum, share the "preparing" text.
    return QStringLiteral("准备中…");
}

QList<UpdateProgressDialog *> UpdateProgressDialog::shownIn(QWidget *window) {
    QList<UpdateProgressDialog *> out;
    // Only direct children that are visible count, so a hidden dialog still parented to the window
    // is left out.
    for (auto *d : window->findChildren<UpdateProgressDialog *>(Qt::FindDirectChildrenOnly)) {
        if (d->isVisible()) out << d;
    }
    return out;
}

QString UpdateProgressDialog::reasonText() const {
    // message_ is reported as the reason only after a failure; in the other stages it feeds the
    // stage line instead.
    return stage_ == UpdateStage::failed ? message_ : QString();
}

bool UpdateProgressDialog::spinnerTurning() const {
    return spinner_->isTurning();
}

void UpdateProgressDialog::refresh() {
    const bool bar = showsBar();
    const bool failed = stage_ == UpdateStage::failed;
    // The spinner's page goes out of sight once the upgrade failed, which stops its turning.
    indicator_->setCurrentIndex(failed ? 2 : bar ? 1 : 0);
    // The bar page is as high as the bar plus the 12-pixel spacing plus the percentage line. The
    // other pages take 36, the size of the spinner and of the failure icon.
    indicator_->setFixedHeight(bar ? UpdatePalette::ProgressBarStyle{}.height + 12 + percent_->sizeHint().height()
                                   : 36);
    if (bar) {
        static_cast<ProgressBar *>(bar_)->setFraction(*fraction_);
        percent_->setText(UpdateFiles::percentText(*fraction_));
    }
    text_->setText(stageText());
    const QString face = (bar ? QStringLiteral("▮") : QString()) + stageText();
    // Consecutive equal faces are collapsed, so repeated events showing the same percentage add
    // one entry. The "▮" mark tells apart the same download text shown with and without a known
    // size.
    if (history_.isEmpty() || history_.last() != face) history_ << face;
    text_->setColor(
        updateTone(failed ? &UpdatePalette::DialogStyle::failedText : &UpdatePalette::DialogStyle::stageText));
    reason_->setText(reasonText());
    reasonBox_->setVisible(!reasonText().isEmpty());
    closeRow_->setVisible(failed);
    // Relayout happens only while the dialog is shown, since the constructor's first refresh runs
    // before open.
    if (isVisible()) relayout();
}

UpdateProgressDialog *showUpdateProgressDialog(QWidget *context, UpdateService &service, bool closableOnFailure) {
    // A null context opens nothing and returns null; otherwise the dialog goes over the context's
    // top-level window.
    if (!context) return nullptr;
    return new UpdateProgressDialog(context->window(), service, closableOnFailure);
}

void UpdateProgressDialog::cancel() {
    // Escape does nothing during a forced upgrade, and nothing before a failure shows the close
    // row.
    if (closableOnFailure_ && canClose()) dismiss();
}

bool UpdateProgressDialog::canClose() const {
    // isHidden rather than isVisible: the row counts as shown once refresh has made it visible,
    // even while the dialog itself is not on screen.
    return !closeRow_->isHidden();
}
