/*
 * Builds the "删除自选" confirmation on an OverlayDialog. It shows a heading row with a
 * danger-coloured icon and title, then the wrapped question from textFor, then a right-aligned
 * 取消/删除 pair whose clicks answer no and yes. ask creates one dialog over the context's window and
 * turns the awaited answer into a bool that is true only for YesNo::kYes. Colours are resolved
 * through callbacks that take a widget or a brightness.
 */
#include "features/watchlist/remove_stock_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kRemoveStockDialogTrashGlyph = 58534;

// Passed to IconView as a colour function, so the icon reads the danger colour from the palette
// that applies to the given widget.
QColor danger(const QWidget *w) {
    return WatchlistPalette::dialogOf(w).danger;
}

}  // namespace

QCoro::Task<bool> RemoveStockDialog::ask(QPointer<QWidget> context, QString code, QString name) {
    // With the context already gone, no dialog is created and the answer is false.
    if (!context) co_return false;
    // The watchlist (and the shell) going answers no.
    const int answer = co_await awaitAnswer(context, new RemoveStockDialog(context->window(), code, name));
    co_return answer == YesNo::kYes;
}

QString RemoveStockDialog::textFor(const QString &code, const QString &name) {
    // The name fills %1 and the code fills %2: name "ABC" and code "600000" give "确认删除
    // ABC（600000）吗？".
    return QStringLiteral("确认删除 %1（%2）吗？").arg(name, code);
}

RemoveStockDialog::RemoveStockDialog(QWidget *window, const QString &code, const QString &name)
    : OverlayDialog(window, YesNo::frame(fixedColor(WatchlistPalette::DialogStyle::of(Brightness::light).dim),
                                         [](const QWidget *w) { return WatchlistPalette::dialogOf(w).boxFill; })),
      text_(textFor(code, name)) {
    setObjectName(QStringLiteral("RemoveStockDialog"));
    QWidget *const panel = box();
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 22, 24, 16);
    col->setSpacing(16);
    auto *head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(new IconView(AppIcons::glyph(kRemoveStockDialogTrashGlyph, true), 22, danger, panel));
    head->addWidget(
        new StyledText(QStringLiteral("删除自选"), AppFonts::ui(AppFonts::Size::heading, AppFonts::kSemiBold),
                       tokenOf(AppColors::textPrimary), panel),
        1);
    col->addLayout(head);
    auto *label = new StyledText(text_, AppFonts::ui(AppFonts::Size::body), tokenOf(AppColors::textSecondary), panel);
    label->setWrap(true);
    label->setLineHeight(1.5);
    col->addWidget(label);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    // The stretch pushes both buttons to the right edge.
    row->addStretch(1);
    cancel_ = new StyledButton(ButtonStyles::yesNo(AppFonts::Size::body, AppFonts::kMedium,
                                                   [](Brightness b) { return AppColors::textSecondary(b); }),
                               QStringLiteral("取消"), panel);
    confirm_ =
        new StyledButton(ButtonStyles::yesNo(AppFonts::Size::body, AppFonts::kSemiBold,
                                             [](Brightness b) { return WatchlistPalette::DialogStyle::of(b).danger; }),
                         QStringLiteral("删除"), panel);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { answer(YesNo::kNo); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { answer(YesNo::kYes); });
    // The dialog is opened last, after its content and both connections are in place.
    open();
}
