#include "features/watchlist/remove_stock_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kRemoveStockDialogTrashGlyph = 58534;

QColor danger(const QWidget *w) {
    return WatchlistPalette::dialogOf(w).danger;
}

}  // namespace

QCoro::Task<bool> RemoveStockDialog::ask(QPointer<QWidget> context, QString code, QString name) {
    if (!context) co_return false;
    // The watchlist (and the shell) going answers no.
    co_return co_await awaitAnswer(context, new RemoveStockDialog(context->window(), code, name));
}

QString RemoveStockDialog::textFor(const QString &code, const QString &name) {
    return QStringLiteral("确认删除 %1（%2）吗？").arg(name, code);
}

RemoveStockDialog::RemoveStockDialog(QWidget *window, const QString &code, const QString &name)
    : YesNoOverlay(window, WatchlistPalette::DialogStyle::of(Brightness::light).dim,
                   [](const QWidget *w) { return WatchlistPalette::dialogOf(w).boxFill; }),
      text_(textFor(code, name)) {
    setObjectName(QStringLiteral("RemoveStockDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 22, 24, 16);
    col->setSpacing(16);
    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconView(AppIcons::glyph(kRemoveStockDialogTrashGlyph, true), 22, danger, panel));
    head->addWidget(new StyledText(QStringLiteral("删除自选"), AppFonts::ui(18, AppFonts::kSemiBold),
                                   tokenOf(AppColors::textPrimary), panel),
                    1);
    col->addLayout(head);
    auto *label = new StyledText(text_, AppFonts::ui(14), tokenOf(AppColors::textSecondary), panel);
    label->setWrap(true);
    label->setLineHeight(1.5);
    col->addWidget(label);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new YesNoButton(QStringLiteral("取消"), AppFonts::ui(14, AppFonts::kMedium),
                              tokenOf(AppColors::textSecondary), {}, panel);
    confirm_ = new YesNoButton(QStringLiteral("删除"), AppFonts::ui(14, AppFonts::kSemiBold), danger, {}, panel);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    answerWith(cancel_, confirm_);
    present();
}
