/*
 * Builds a centred modal card on an OverlayDialog: a fixed-width box whose fill follows the theme,
 * holding a title row, a stretching body and a right-aligned button row that callers fill. close()
 * answers 0 and emits closed.
 */
#include "design/widgets/modal_card.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_palette.h"
#include "design/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

OverlayDialog::Frame modalCardFrame(int contentWidth) {
    OverlayDialog::Frame f;
    f.dim = fixedColor(SettingsPalette::dimLayer());
    // The width is the body width plus padding on both sides, so 360 gives 408. relayout still
    // clamps it to the window less kMargin on each side.
    f.width = contentWidth + 2 * ModalCard::kPadding;
    f.sideMargin = ModalCard::kMargin;
    f.verticalMargin = ModalCard::kMargin;
    f.fixedWidth = true;
    f.boxFill = [](const QWidget *w) { return SettingsPalette::modalFill(AppTheme::brightnessOf(w)); };
    f.radius = ModalCard::kRadius;
    return f;
}

}  // namespace

ModalCard::ModalCard(QWidget *window, const QString &title, int contentWidth, const QString &titleGlyph)
    : OverlayDialog(window, modalCardFrame(contentWidth)) {
    // The card stays hidden until it is opened.
    hide();
    QWidget *const card = box();
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(kPadding, kPadding - 2, kPadding, kPadding - 6);
    col->setSpacing(16);
    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    if (!titleGlyph.isEmpty())
        head->addWidget(new IconView(titleGlyph, 22, fixedColor(AppColors::brandBlue()), card), 0, Qt::AlignVCenter);
    title_ = new StyledText(title, AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                            tokenOf(AppColors::textPrimary), card);
    head->addWidget(title_, 1);
    col->addLayout(head);
    body_ = new QVBoxLayout();
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    // A stretch factor of 1 gives the body any extra height.
    col->addLayout(body_, 1);
    buttons_ = new QHBoxLayout();
    buttons_->setSpacing(8);
    // The leading stretch pushes buttons added later to the right.
    buttons_->addStretch(1);
    col->addLayout(buttons_);
}

void ModalCard::close() {
    // answer() returns false on a second call, so closed fires only once.
    if (answer(0)) Q_EMIT closed();
}

QString ModalCard::title() const {
    return title_->text();
}

void ModalCard::setTitle(const QString &title) {
    title_->setText(title);
}
