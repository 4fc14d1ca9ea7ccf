#include "design/widgets/confirm_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

WidgetPalette::DangerButtonStyle dangerOf(const QWidget *w) {
    return WidgetPalette::DangerButtonStyle::of(AppTheme::brightnessOf(w));
}

}  // namespace

QCoro::Task<bool> ConfirmDialog::ask(QPointer<QWidget> context, Options options) {
    if (!context) co_return false;
    co_return co_await awaitAnswer(context, new ConfirmDialog(context->window(), std::move(options)));
}

ConfirmDialog::ConfirmDialog(QWidget *window, Options options)
    : YesNoOverlay(window, WidgetPalette::overlayDim(), tokenOf(AppColors::surface), options.dismissible),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("ConfirmDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    col->addWidget(new StyledText(options_.title, AppFonts::ui(options_.titleSize, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), panel));
    auto *text = new StyledText(options_.text, AppFonts::ui(13), tokenOf(AppColors::textSecondary), panel);
    text->setWrap(true);
    text->setLineHeight(1.5);
    col->addWidget(text);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new YesNoButton(options_.cancelText, AppFonts::ui(13, AppFonts::kMedium),
                              tokenOf(AppColors::textSecondary), {}, panel);
    const bool filled = options_.confirmFilled;
    confirm_ = new YesNoButton(
        options_.confirmText, AppFonts::ui(13, AppFonts::kSemiBold),
        [filled](const QWidget *w) { return filled ? dangerOf(w).onFill : dangerOf(w).text; },
        filled ? ColorToken([](const QWidget *w) { return dangerOf(w).fill; }) : ColorToken(), panel);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    answerWith(cancel_, confirm_);
    present();
}
