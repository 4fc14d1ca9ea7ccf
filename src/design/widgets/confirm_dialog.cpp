/*
 * Builds the yes/no overlay and turns its answer into a coroutine result. ask() creates the dialog
 * over the context's window and awaits the code from awaitAnswer. The two buttons answer kNo and
 * kYes. The confirm button takes its colours from the danger style by brightness, either filled or
 * as text only.
 */
#include "design/widgets/confirm_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

QCoro::Task<bool> ConfirmDialog::ask(QPointer<QWidget> context, Options options) {
    // A context that is already gone answers no, and nothing is shown.
    if (!context) co_return false;
    const int code = co_await awaitAnswer(context, new ConfirmDialog(context->window(), std::move(options)));
    // Only kYes counts as yes; any other code gives false.
    co_return code == YesNo::kYes;
}

ConfirmDialog::ConfirmDialog(QWidget *window, Options options)
    : OverlayDialog(window, YesNo::frame(fixedColor(WidgetPalette::overlayDim()), tokenOf(AppColors::surface),
                                         options.dismissible)),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("ConfirmDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(16);
    col->addWidget(new StyledText(options_.title, AppFonts::ui(options_.titleSize, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), panel));
    auto *text =
        new StyledText(options_.text, AppFonts::ui(AppFonts::Size::compact), tokenOf(AppColors::textSecondary), panel);
    text->setWrap(true);
    text->setLineHeight(1.5);
    col->addWidget(text);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // The stretch pushes both buttons to the right, with cancel before confirm.
    row->addStretch(1);
    cancel_ = new StyledButton(ButtonStyles::yesNo(AppFonts::Size::compact, AppFonts::kMedium,
                                                   [](Brightness b) { return AppColors::textSecondary(b); }),
                               options_.cancelText, panel);
    using Danger = WidgetPalette::DangerButtonStyle;
    const bool filled = options_.confirmFilled;
    // `filled` is captured by copy, so the colour lambdas keep no reference to this constructor's
    // locals.
    confirm_ = new StyledButton(
        ButtonStyles::yesNo(
            AppFonts::Size::compact, AppFonts::kSemiBold,
            [filled](Brightness b) { return filled ? Danger::of(b).onFill : Danger::of(b).text; },
            filled ? ButtonStyles::Tone([](Brightness b) { return Danger::of(b).fill; }) : ButtonStyles::Tone()),
        options_.confirmText, panel);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(YesNo::kNo); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(YesNo::kYes); });
    // The dialog opens only once its contents and connections are in place.
    open();
}
