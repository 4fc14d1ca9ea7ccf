/*
 * Implements the coupon redemption dialog and its modal host. The constructor builds a fixed
 * column: an optional title row, a body slot, the submit-error banner and the buttons. It then
 * starts loading the usable coupons. rebuildBody replaces the whole body for each load state:
 * loading, a load error with retry, an empty list, or a scrollable list of CouponOption radios
 * with a credits preview. refreshSelection and refreshFooter update check marks, preview text, the
 * banner and the confirm action in place, and each ends by emitting stateChanged. RedeemModal
 * relayouts its card to preferredHeight on that signal, and show() awaits the dialog's finished
 * signal.
 */
#include "features/credit/pages/redeem_coupon_dialog.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/credit_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/styled_text.h"
#include "features/credit/coupon_rules.h"
#include "features/credit/credit_icons.h"
#include "features/credit/pages/credit_widgets.h"
#include "features/credit/recharge_rules.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/dialog_answer.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One usable coupon to pick: radio mark, value badge, name and expiry
// (CreditPalette::CouponOptionStyle).
class CouponOption : public QAbstractButton {
public:
    // Checkable so paintEvent can read isChecked. The fixed height is taken once, from the style
    // of the brightness the widget has at construction.
    CouponOption(const MyCoupon &coupon, QWidget *parent) : QAbstractButton(parent), coupon_(coupon) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(CreditPalette::CouponOptionStyle::of(AppTheme::brightnessOf(this)).height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const MyCoupon &coupon() const { return coupon_; }

protected:
    // The owner decides what is selected; a tap only reports itself.
    void nextCheckState() override {}
    // Paints everything itself. First the outer rounded box, inset by s.inset on every side. Then,
    // left to right, the radio glyph, the value badge centred vertically, and the name with the
    // optional expiry. Selection switches the border colour and width, the fill, the mark and the
    // badge fill.
    void paintEvent(QPaintEvent *) override {
        const auto s = CreditPalette::CouponOptionStyle::of(AppTheme::brightnessOf(this));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool on = isChecked();
        const QRectF box = QRectF(rect()).adjusted(s.inset, s.inset, -s.inset, -s.inset);
        p.setPen(QPen(on ? s.selectedBorder : s.border, on ? s.selectedBorderWidth : s.borderWidth));
        p.setBrush(on ? s.selectedFill : s.fill);
        p.drawRoundedRect(box, s.radius, s.radius);
        // Radio mark.
        p.setFont(AppFonts::icons(s.markSize));
        p.setPen(on ? s.selectedMark : s.mark);
        p.drawText(QRect(s.markLeft, 0, s.markWidth, height()), Qt::AlignCenter,
                   CreditIcons::glyph(on ? CreditIcons::kRadioOn : CreditIcons::kRadioOff));
        // Value badge.
        const QRectF badge(s.badgeLeft, (height() - s.badgeHeight) / 2.0, s.badgeWidth, s.badgeHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? s.selectedBadgeFill : s.badgeFill);
        p.drawRoundedRect(badge, s.badgeRadius, s.badgeRadius);
        p.setPen(s.badgeText);
        p.setFont(AppFonts::number(s.badgeSize, s.badgeWeight));
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("¥") + RechargeRules::whole(coupon_.faceValue));
        // Name and expiry.
        const int x = int(badge.right()) + s.textGap;
        const int w = width() - x - s.textRight;
        // A batch with no name falls back to the generic "优惠券". The name is elided on the right so
        // it never runs past w.
        const QString name = coupon_.batchName.isEmpty() ? QStringLiteral("优惠券") : coupon_.batchName;
        p.setFont(AppFonts::ui(s.nameSize, s.nameWeight));
        p.setPen(s.name);
        const QFontMetrics fm(p.font());
        const bool hasExpiry = coupon_.expireAt.has_value();
        // With an expiry, the name sits in its own band at nameTop and the expiry line goes at
        // expiryTop. Without one, the name is centred over the full height.
        p.drawText(QRect(x, hasExpiry ? s.nameTop : 0, w, hasExpiry ? s.nameHeight : height()),
                   Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(name, Qt::ElideRight, w));
        if (hasExpiry) {
            p.setFont(AppFonts::ui(s.expirySize));
            p.setPen(s.expiry);
            p.drawText(QRect(x, s.expiryTop, w, s.expiryHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("有效期至 ") + CouponRules::fmtDay(*coupon_.expireAt));
        }
    }

private:
    MyCoupon coupon_;
};

// The modal host: a dimmed layer that only the dialog's own controls and Escape close, with the
// dialog on a card as high as its content asks (at least 320).
class RedeemModal : public OverlayDialog {
public:
    // Puts the dialog in the overlay and opens it at once. Every stateChanged of the dialog
    // triggers relayout, so the card follows what the body shows.
    RedeemModal(QWidget *window, RedeemCouponDialog *dialog)
        : OverlayDialog(window, frameFor(window)), dialog_(dialog) {
        setObjectName(QStringLiteral("RedeemCouponModal"));
        setContent(dialog);
        connect(dialog, &RedeemCouponDialog::stateChanged, this, &OverlayDialog::relayout);
        open();
    }

protected:
    // Both arguments are ignored: the card height is the dialog's preferred height, with a floor
    // of 320.
    int boxHeightFor(int, int) override { return qMax(dialog_->preferredHeight(), 320); }
    // Routes the overlay's cancel to the dialog, so it is refused in the embedded form and while a
    // redemption is being submitted.
    void cancel() override { dialog_->cancel(); }

private:
    // Fill and border are given as functions of a widget rather than fixed colours; only the dim
    // colour is fixed from the window's brightness here. DimTap::holds keeps the dialog open on a
    // tap on the dim layer.
    static Frame frameFor(QWidget *window) {
        Frame f;
        f.dim = fixedColor(CreditPalette::CardStyle::of(AppTheme::brightnessOf(window)).backdrop);
        f.width = RedeemCouponDialog::kMaxWidth;
        f.sideMargin = 16;
        f.verticalMargin = 16;
        f.maxHeight = RedeemCouponDialog::kMaxHeight;
        f.boxFill = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).fill; };
        f.boxBorder = [](const QWidget *w) { return CreditPalette::CardStyle::of(AppTheme::brightnessOf(w)).border; };
        f.borderWidth = 1;
        f.radius = 18;
        f.dimTap = DimTap::holds;
        return f;
    }

    RedeemCouponDialog *dialog_;
};

}  // namespace

// Uses the CouponApi in the options when there is one, otherwise a new default instance. selected_
// starts at the requested code and may be replaced once the list arrives. Margins are zero when
// embedded and 24/20 otherwise.
RedeemCouponDialog::RedeemCouponDialog(RedeemCouponOptions options, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), api_(options_.api ? options_.api : std::make_shared<CouponApi>()) {
    setObjectName(QStringLiteral("RedeemCouponDialog"));
    selected_ = options_.initialCode;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(options_.embedded ? 0 : 24, options_.embedded ? 0 : 20, options_.embedded ? 0 : 24,
                            options_.embedded ? 0 : 20);
    col->setSpacing(12);
    if (!options_.embedded) addTitle(col);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the body all spare height. rebuildBody only swaps what sits inside body_ and
    // leaves the rest of the column alone.
    col->addWidget(body_, 1);
    // Footer: the submit error, then the buttons.
    col->addWidget(buildErrorBanner());
    addButtons(col);

    // The footer widgets must exist before these calls, since refreshFooter dereferences
    // errorBanner_, errorText_ and confirm_ unconditionally. loading_ starts true, so the first
    // body is the loading state.
    rebuildBody();
    refreshFooter();
    detach(loadUsableCoupons());
}

// The gift icon, the title and the close button (not when embedded).
void RedeemCouponDialog::addTitle(QVBoxLayout *col) {
    auto *title = new QHBoxLayout();
    title->setSpacing(8);
    title->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kGift), 20, fixedColor(CreditPalette::brand()), this));
    title->addWidget(creditText(QStringLiteral("用现金券充值"), AppFonts::Size::subtitle, AppFonts::kSemiBold,
                                tokenOf(AppColors::textPrimary), this));
    title->addStretch(1);
    auto *close = new StyledButton(
        ButtonStyles::glyph(CreditIcons::glyph(CreditIcons::kClose), 20, ButtonStyles::toneOf(AppColors::textTertiary)),
        this);
    close->setObjectName(QStringLiteral("RedeemClose"));
    connect(close, &QAbstractButton::clicked, this, &RedeemCouponDialog::cancel);
    // close_ is set only here, and addTitle runs only in the modal form, so it stays null when
    // embedded. refreshFooter checks it before use.
    close_ = close;
    title->addWidget(close);
    col->addLayout(title);
}

QWidget *RedeemCouponDialog::buildErrorBanner() {
    errorBanner_ = new RoundedBox(fixedColor(CreditPalette::NoticeStyle::of(Brightness::light).errorFill),
                                  fixedColor(CreditPalette::NoticeStyle::of(Brightness::light).errorBorder), 10, this);
    auto *banner = new QHBoxLayout(errorBanner_);
    banner->setContentsMargins(12, 8, 8, 8);
    banner->setSpacing(8);
    banner->addWidget(
        new IconView(CreditIcons::glyph(CreditIcons::kError), 16, fixedColor(CreditPalette::danger()), errorBanner_));
    errorText_ = creditText(QString(), AppFonts::Size::compact, AppFonts::kRegular, fixedColor(CreditPalette::danger()),
                            errorBanner_);
    errorText_->setWrap(true);
    banner->addWidget(errorText_, 1);
    auto *dismiss = new StyledButton(ButtonStyles::glyph(CreditIcons::glyph(CreditIcons::kClose), 14,
                                                         [](Brightness) { return CreditPalette::danger(); }),
                                     errorBanner_);
    dismiss->setObjectName(QStringLiteral("RedeemErrorDismiss"));
    // The dismiss does nothing while submitting. Otherwise it clears the error, and refreshFooter
    // hides the banner.
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        if (submitting_) return;
        submitError_.reset();
        refreshFooter();
    });
    banner->addWidget(dismiss, 0, Qt::AlignTop);
    return errorBanner_;
}

void RedeemCouponDialog::addButtons(QVBoxLayout *col) {
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    // No press action is attached here; refreshFooter installs or removes it as the state allows.
    confirm_ = new AppButton(QStringLiteral("确认核销"), {}, this);
    confirm_->setObjectName(QStringLiteral("RedeemConfirm"));
    confirm_->setIconGlyph(CreditIcons::glyph(CreditIcons::kBolt));
    // The cancel button exists only in the modal form; when embedded, cancel_ stays null.
    if (!options_.embedded) {
        cancel_ = new StyledButton(CreditPalette::button(CreditPalette::ButtonKind::outlined, AppButton::kMinHeight),
                                   QStringLiteral("取消"), this);
        cancel_->setObjectName(QStringLiteral("RedeemCancel"));
        connect(cancel_, &QAbstractButton::clicked, this, &RedeemCouponDialog::cancel);
        buttons->addWidget(cancel_, 1);
    }
    buttons->addWidget(confirm_, 1);
    col->addLayout(buttons);
}

// finished with no result completes show(). The embedded form never emits it from here, and
// neither does a form with a submit running.
void RedeemCouponDialog::cancel() {
    if (!options_.embedded && !submitting_) Q_EMIT finished(std::nullopt);
}

QCoro::Task<std::optional<RedeemResult>> RedeemCouponDialog::show(QPointer<QWidget> context, QString couponCode,
                                                                  double creditRate,
                                                                  QPointer<RedeemCouponDialog> *opened) {
    // When the context is already gone, the task completes with none and builds nothing.
    if (!context) co_return std::nullopt;
    auto *dialog = new RedeemCouponDialog(RedeemCouponOptions{couponCode, creditRate, false});
    QPointer<RedeemModal> modal = new RedeemModal(context->window(), dialog);
    // The dialog has no parent; it lives as the modal's content.
    modal->closeWith(context);  // nothing of a closed screen stays over the next one
    // Set before the await, so the caller reaches the dialog for as long as it is shown. Being a
    // QPointer, it becomes null once the dialog is destroyed.
    if (opened) *opened = dialog;
    const std::optional<RedeemResult> result =
        co_await awaitDialogAnswer(dialog, &RedeemCouponDialog::finished, std::optional<RedeemResult>());
    // If the modal was already destroyed, the QPointer is null and nothing is deleted.
    if (modal) modal->deleteLater();
    co_return result;
}

// Only the preview and the note depend on the rate, so refreshSelection is enough and the list is
// not reloaded.
void RedeemCouponDialog::setCreditRate(double rate) {
    options_.creditRate = rate;
    refreshSelection();
}

// Swaps the body's own hint for its content's. For the list, this is the scroll area's inner
// widget (the whole list, unclipped); for other states, the state widget with a floor of 200. For
// example, a layout hint of 420, a body hint of 100 and a list hint of 380 give 420 - 100 + 380 =
// 700.
int RedeemCouponDialog::preferredHeight() const {
    int body = 0;
    if (auto *scroll = qobject_cast<QScrollArea *>(bodyContent_))
        body = scroll->widget()->sizeHint().height();
    else if (bodyContent_)
        body = qMax(bodyContent_->sizeHint().height(), 200);
    return layout()->sizeHint().height() - body_->sizeHint().height() + body;
}

QAbstractButton *RedeemCouponDialog::cancelButton() const {
    return cancel_;
}

QAbstractButton *RedeemCouponDialog::closeButton() const {
    return close_;
}

QList<QAbstractButton *> RedeemCouponDialog::optionButtons() const {
    return optionButtons_;
}

QString RedeemCouponDialog::previewText() const {
    // previewCoupon picks the coupon for selected_ out of usable_. With none, both the preview and
    // the note text are empty.
    const MyCoupon *coupon = CouponRules::previewCoupon(usable_, selected_);
    return coupon ? CouponRules::creditsText(CouponRules::previewCredits(options_.creditRate, coupon->faceValue))
                  : QString();
}

QString RedeemCouponDialog::noteText() const {
    const MyCoupon *coupon = CouponRules::previewCoupon(usable_, selected_);
    return coupon ? CouponRules::noteText(coupon->faceValue,
                                          CouponRules::previewCredits(options_.creditRate, coupon->faceValue))
                  : QString();
}

// Refused while submitting, so the shown selection stays the coupon being redeemed.
void RedeemCouponDialog::select(const QString &code) {
    if (submitting_) return;
    selected_ = code;
    refreshSelection();
    refreshFooter();
}

QCoro::Task<> RedeemCouponDialog::loadUsableCoupons() {
    // Every call takes a new sequence number. The guard's predicate holds only while no later load
    // has started, so an older load's answer does not land over a newer one.
    const quint64 sequence = ++loadSequence_;
    CoroGuard guard(this, [this, sequence] { return sequence == loadSequence_; });
    loading_ = true;
    loadError_.reset();
    rebuildBody();
    refreshFooter();
    const std::shared_ptr<CouponApi> api = api_;
    try {
        const QList<MyCoupon> all = co_await guard(api->listMyCoupons());
        // The selection is recomputed by fallbackSelection from the new list and the current
        // choice.
        usable_ = CouponRules::usableOf(all);
        loading_ = false;
        selected_ = CouponRules::fallbackSelection(usable_, selected_);
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("加载可用券失败"), errorText(e));
        // Logging comes before guard.check(), so even a superseded load's failure reaches the log.
        guard.check();
        loading_ = false;
        loadError_ = CouponRules::loadErrorText(e);
        loadErrorIsBinding_ = CouponRules::isWechatBindingError(e);
    }
    rebuildBody();
    refreshFooter();
}

QCoro::Task<> RedeemCouponDialog::submit() {
    // These are the same conditions under which refreshFooter gives the confirm button its action,
    // so a stray call does nothing.
    if (!selected_ || submitting_ || loading_ || usable_.isEmpty()) co_return;
    CoroGuard guard(this);
    submitting_ = true;
    submitError_.reset();
    refreshFooter();
    // Copied before the await, so a later change to selected_ cannot change which coupon is
    // redeemed.
    const QString code = *selected_;
    const std::shared_ptr<CouponApi> api = api_;
    try {
        const RedeemResult result = co_await api->redeem(code);
        Logger::i(kTag, QStringLiteral("核销成功: ") + result.couponCode + QStringLiteral(", +") +
                            QString::number(result.creditAmount) + QStringLiteral(" 积分"));
        guard.check();
        submitting_ = false;
        // The success is told once, by the asker's toast: a snack bar too would repeat its words.
        Q_EMIT redeemed(result);
        // Checked again after emitting redeemed, because its connected slots run before this line.
        guard.check();
        // Embedded: the footer is refreshed and the usable list is loaded again. Modal: finished
        // completes show() with the result.
        if (options_.embedded) {
            refreshFooter();
            detach(loadUsableCoupons());
        } else {
            Q_EMIT finished(result);
        }
        co_return;
    } catch (const CouponApiException &e) {
        Logger::w(kTag, QStringLiteral("核销失败 code=%1: ").arg(e.code()) + e.message());
        if (guard.stands()) submitError_ = e.message();
    } catch (const std::exception &e) {
        Logger::e(kTag, QStringLiteral("核销异常"), errorText(e));
        if (guard.stands()) submitError_ = QStringLiteral("核销失败，请重试");
    }
    // Reached only after a failure. submitting_ clears, and the footer shows the banner with the
    // stored error.
    guard.check();
    submitting_ = false;
    refreshFooter();
}

// Drops the previous state widget and clears the pointers into it (option buttons, preview, note).
// The refreshSelection call at the end then touches only widgets of the new state.
void RedeemCouponDialog::rebuildBody() {
    if (bodyContent_) {
        bodyLayout_->removeWidget(bodyContent_);
        bodyContent_->deleteLater();
    }
    optionButtons_.clear();
    previewValue_ = nullptr;
    note_ = nullptr;
    // Exactly one state is built, tested in this order: loading, load error, empty list, coupon
    // list.
    if (loading_) {
        bodyContent_ = creditLoadingState(body_);
    } else if (loadError_) {
        auto *box = new QWidget(body_);
        auto *col = new QVBoxLayout(box);
        col->addStretch(1);
        QStringList lines{*loadError_};
        // A WeChat binding error adds the hint line and uses the neutral tertiary colour instead
        // of the danger colour.
        if (loadErrorIsBinding_) lines << CouponRules::kWechatHint;
        col->addWidget(creditEmptyState(
            CreditIcons::glyph(CreditIcons::kError),
            loadErrorIsBinding_ ? tokenOf(AppColors::textTertiary) : fixedColor(CreditPalette::danger()), lines, box));
        auto *retry = new StyledButton(
            CreditPalette::button(CreditPalette::ButtonKind::text, 40, CreditIcons::glyph(CreditIcons::kRefresh)),
            QStringLiteral("重试"), box);
        retry->setObjectName(QStringLiteral("RedeemRetry"));
        // Retry starts a fresh load, whose new sequence number supersedes any earlier one.
        connect(retry, &QAbstractButton::clicked, this, [this] { detach(loadUsableCoupons()); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch(1);
        bodyContent_ = box;
    } else if (usable_.isEmpty()) {
        bodyContent_ = creditEmptyState(
            CreditIcons::glyph(CreditIcons::kInbox), tokenOf(AppColors::textQuaternary),
            {QStringLiteral("暂无可用优惠券"), QStringLiteral("可前往\"我的优惠券\"查看历史券")}, body_);
    } else {
        auto *scroll = new QScrollArea(body_);
        scroll->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
        useCreditScrollBar(scroll);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget(scroll);
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 4, 0);
        col->setSpacing(10);
        col->addWidget(creditText(QStringLiteral("选择优惠券"), AppFonts::Size::body, AppFonts::kSemiBold,
                                  tokenOf(AppColors::textPrimary), content));
        for (const MyCoupon &c : std::as_const(usable_)) {
            auto *option = new CouponOption(c, content);
            const QString code = c.couponCode;
            // select is refused while submitting, and the option never toggles itself since its
            // nextCheckState is empty.
            connect(option, &QAbstractButton::clicked, this, [this, code] { select(code); });
            col->addWidget(option);
            optionButtons_ << option;
        }
        auto *preview = new RoundedBox(fixedColor(CreditPalette::soft(CreditPalette::brand(), 8)),
                                       fixedColor(CreditPalette::soft(CreditPalette::brand(), 25)), 12, content);
        auto *row = new QHBoxLayout(preview);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(8);
        row->addWidget(
            new IconView(CreditIcons::glyph(CreditIcons::kBolt), 18, fixedColor(CreditPalette::brand()), preview));
        row->addWidget(creditText(QStringLiteral("本次核销可到账"), AppFonts::Size::compact, AppFonts::kMedium,
                                  tokenOf(AppColors::textSecondary), preview));
        row->addStretch(1);
        // previewValue_ and note_ start empty; refreshSelection fills them from previewText and
        // noteText.
        previewValue_ = new AppNumText(QString(), AppFonts::Size::title, AppFonts::kBold,
                                       fixedColor(CreditPalette::brand()), Qt::ElideNone, std::nullopt, preview);
        previewValue_->setObjectName(QStringLiteral("RedeemPreview"));
        row->addWidget(previewValue_);
        row->addWidget(creditText(QStringLiteral("积分"), AppFonts::Size::caption, AppFonts::kRegular,
                                  tokenOf(AppColors::textTertiary), preview));
        col->addWidget(preview);
        note_ = creditText(QString(), AppFonts::Size::caption, AppFonts::kRegular, tokenOf(AppColors::textTertiary),
                           content);
        note_->setObjectName(QStringLiteral("RedeemNote"));
        note_->setWrap(true);
        col->addWidget(note_);
        col->addStretch(1);
        scroll->setWidget(content);
        // Neither the viewport nor the content fills its background, so the card's fill shows
        // behind the list.
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        bodyContent_ = scroll;
    }
    bodyLayout_->addWidget(bodyContent_);
    refreshSelection();
    Q_EMIT stateChanged();
}

void RedeemCouponDialog::refreshSelection() {
    for (QAbstractButton *b : std::as_const(optionButtons_)) {
        // The static_cast relies on optionButtons_ holding only CouponOption widgets, as
        // rebuildBody fills it.
        const auto *option = static_cast<CouponOption *>(b);
        // An option is checked only when its code equals selected_; with no selection, every
        // option is unchecked.
        b->setChecked(selected_ && option->coupon().couponCode == *selected_);
    }
    if (previewValue_) previewValue_->setText(previewText());
    if (note_) note_->setText(noteText());
    Q_EMIT stateChanged();
}

// Recomputes the whole footer from the state fields on each call, so callers change fields and
// then call this.
void RedeemCouponDialog::refreshFooter() {
    errorBanner_->setVisible(submitError_.has_value());
    errorText_->setText(submitError_.value_or(QString()));
    confirm_->setLabel(submitting_ ? QStringLiteral("核销中...") : QStringLiteral("确认核销"));
    const bool enabled = !submitting_ && !loading_ && selected_ && !usable_.isEmpty();
    // When the conditions fail, an empty function replaces the submit action. When they hold, a
    // press starts submit detached.
    confirm_->setOnPressed(enabled ? std::function<void()>([this] { detach(submit()); }) : std::function<void()>());
    // Cancel and close exist only in the modal form. They are disabled during a submit, matching
    // cancel()'s own check.
    if (cancel_) cancel_->setEnabled(!submitting_);
    if (close_) close_->setEnabled(!submitting_);
    Q_EMIT stateChanged();
}
