#include "features/chat/chat_page_states.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_page_rules.h"

#include <QVBoxLayout>

namespace pal = ChatPagePalette;

// ---- loading and error ----

ChatLoadingView::ChatLoadingView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatLoading"));
    auto *col = new QVBoxLayout(this);
    // Equal stretches here and at the end keep the spinner and its text in the vertical middle.
    col->addStretch(1);
    auto *spinner = new ArcSpinner(ChatPalette::spinner(
                                       24, [](Brightness b) { return pal::status(b).spinner; }, 2.5),
                                   this);
    col->addWidget(spinner, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *text = new StyledText(
        chat_page_rules::kLoading, AppFonts::ui(AppFonts::Size::compact),
        [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).loadingText; }, this);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

ChatLoadErrorView::ChatLoadErrorView(std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ChatLoadError"));
    auto *col = new QVBoxLayout(this);
    // The 32 px side margins keep wrapped error text clear of the page's edges.
    col->setContentsMargins(32, 0, 32, 0);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(new IconView(
                       AppIcons::named(AppIcons::kErrorSign), 36,
                       [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorIcon; }, this),
                   0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *title = new StyledText(
        chat_page_rules::kLoadFailed, AppFonts::ui(AppFonts::Size::body, AppFonts::kSemiBold),
        [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorTitle; }, this);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    text_ = new StyledText(
        QString(), AppFonts::ui(AppFonts::Size::caption),
        [](const QWidget *w) { return pal::status(AppTheme::brightnessOf(w)).errorText; }, this);
    // A long failure message wraps within the column instead of widening it, and stays centred
    // line by line.
    text_->setWrap(true);
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(text_);
    col->addSpacing(16);
    retry_ = new StyledButton(pal::retryButton(AppIcons::named(0xe5d5)), chat_page_rules::kRetry,
                              this);  // Material "refresh"
    // The callback is moved into the slot; an empty function is checked, so a view built without a
    // retry action has a button that does nothing.
    connect(retry_, &QAbstractButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry) onRetry();
    });
    col->addWidget(retry_, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

// Only the detail text is replaced; the title and the retry button stay as built.
void ChatLoadErrorView::setError(const QString &text) {
    text_->setText(text);
}

QString ChatLoadErrorView::errorText() const {
    return text_->text();
}
