/*
 * Builds the history page's card menu and its rename dialog, each on an OverlayDialog frame. The
 * menu uses a bottom-sheet frame 640 wide with no side margins; SheetBox paints its top-rounded
 * fill and grab handle, and three StyledButtons stacked in a column map to the three Actions. The
 * rename dialog is a centred card 380 wide holding a heading, a line edit inside a box painted to
 * show focus, and cancel and confirm buttons. In both, a choice goes through answer() first, and
 * the signal is emitted only when answer() returns true.
 */
#include "features/history/history_dialogs.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/history_palette.h"
#include "design/tokens/widget_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

class SheetBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const auto style = HistoryPalette::ActionSheetStyle::of(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = QRectF(rect());
        // Rounded at the top only: the bottom corners lie below the clip.
        path.addRoundedRect(r.adjusted(0, 0, 0, style.radius), style.radius, style.radius);
        painter.setClipRect(r);
        painter.fillPath(path, style.fill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.handle);
        // A radius of half the handle's height turns it into a pill.
        const qreal handleRadius = style.handleHeight / 2;
        painter.drawRoundedRect(
            QRectF((width() - style.handleWidth) / 2.0, style.handleTop, style.handleWidth, style.handleHeight),
            handleRadius, handleRadius);
    }
};

// The field's box: fill and border, blue while focused.
class HistoryDialogsFieldBox : public QWidget {
public:
    HistoryDialogsFieldBox(QLineEdit *field, QWidget *parent) : QWidget(parent), field_(field) {
        // The box watches the field's focus events, because its border colour and width depend on
        // whether the field has focus.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Returns the base result instead of true, so the focus event still reaches the field; the
        // box only repaints.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override {
        const auto style = HistoryPalette::FieldBoxStyle::renameDialog(AppTheme::brightnessOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = field_->hasFocus();
        painter.setPen(
            QPen(focused ? style.focusBorder : style.border, focused ? style.focusBorderWidth : style.borderWidth));
        painter.setBrush(style.fill);
        // The inset keeps the stroke, which is centred on the path, inside the widget's bounds, so
        // the focused border is not clipped.
        const qreal inset = style.inset;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), style.radius, style.radius);
    }

private:
    QLineEdit *field_;
};

}  // namespace

// ---- action sheet ----

namespace {

// The sheet draws itself against the bottom edge; the rename box is a plain card up to 380 wide.
OverlayDialog::Frame historySheetFrame() {
    OverlayDialog::Frame f;
    // The dim colour is fixed rather than a theme token; the rename frame uses the same dim.
    f.dim = fixedColor(WidgetPalette::overlayDim());
    f.placement = OverlayDialog::Placement::bottomSheet;
    f.width = 640;
    f.sideMargin = 0;
    return f;
}

OverlayDialog::Frame renameHistoryFrame() {
    OverlayDialog::Frame f;
    f.dim = fixedColor(WidgetPalette::overlayDim());
    f.width = 380;
    f.sideMargin = 24;
    f.boxFill = tokenOf(AppColors::surface);
    f.radius = 14;
    return f;
}

}  // namespace

HistoryActionSheet::HistoryActionSheet(QWidget *window, bool pinned) : OverlayDialog(window, historySheetFrame()) {
    setObjectName(QStringLiteral("HistoryActionSheet"));
    sheet_ = new SheetBox(box());
    auto *fill = new QVBoxLayout(box());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(sheet_);
    auto *col = new QVBoxLayout(sheet_);
    col->setContentsMargins(0, 24, 0, 16);
    col->setSpacing(0);
    using HistoryPalette::SheetTone;
    // The order of entries_ must match the actions array below and the Action enum, because
    // entry() indexes entries_ by int(action).
    entries_ << new StyledButton(HistoryPalette::sheetEntry(AppIcons::glyph(58286), SheetTone::plain),
                                 QStringLiteral("重命名"), sheet_)
             << new StyledButton(HistoryPalette::sheetEntry(AppIcons::glyph(58338, pinned), SheetTone::accent),
                                 pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶对话"), sheet_)
             << new StyledButton(HistoryPalette::sheetEntry(AppIcons::glyph(58534), SheetTone::danger),
                                 QStringLiteral("删除对话"), sheet_);
    const Action actions[] = {Action::rename, Action::togglePin, Action::remove};
    for (int i = 0; i < entries_.size(); ++i) {
        col->addWidget(entries_[i]);
        const Action action = actions[i];
        connect(entries_[i], &QAbstractButton::clicked, this, [this, action] {
            // Answer codes start at 1 (rename 1, togglePin 2, remove 3); chosen is emitted only
            // when answer(...) returns true.
            if (answer(int(action) + 1)) Q_EMIT chosen(action);
        });
    }
    open();
}

QAbstractButton *HistoryActionSheet::entry(Action action) const {
    // value() gives a null pointer for an index outside the list rather than failing.
    return entries_.value(int(action));
}

// ---- rename dialog ----

RenameHistoryDialog::RenameHistoryDialog(QWidget *window, const QString &title)
    : OverlayDialog(window, renameHistoryFrame()) {
    setObjectName(QStringLiteral("RenameHistoryDialog"));
    QWidget *const box_ = box();
    auto *col = new QVBoxLayout(box_);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(16);
    col->addWidget(new StyledText(QStringLiteral("重命名对话"),
                                  AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                                  tokenOf(AppColors::textPrimary), box_));
    // The field is created on the dialog's box first and reparented into fieldBox once that box
    // exists.
    field_ = new QLineEdit(title, box_);
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(AppFonts::Size::body));
    field_->setPlaceholderText(QStringLiteral("请输入新名称"));
    // Strips the line edit's own background, border and padding, so only the box painted around it
    // shows.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    auto *fieldBox = new HistoryDialogsFieldBox(field_, box_);
    auto *inner = new QHBoxLayout(fieldBox);
    inner->setContentsMargins(14, 10, 14, 10);
    field_->setParent(fieldBox);  // the box exists only now; it watches the field's focus
    inner->addWidget(field_);
    col->addWidget(fieldBox);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    cancel_ = new StyledButton(HistoryPalette::dialogButton(false), QStringLiteral("取消"), box_);
    confirm_ = new StyledButton(HistoryPalette::dialogButton(true), QStringLiteral("确定"), box_);
    row->addWidget(cancel_);
    row->addWidget(confirm_);
    col->addLayout(row);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { finish(true); });
    // Enter in the field confirms, the same as the confirm button.
    connect(field_, &QLineEdit::returnPressed, this, [this] { finish(true); });
    open();
    // Focus and select-all come after open(), so the first keystroke replaces the whole current
    // title.
    field_->setFocus();
    field_->selectAll();
}

void RenameHistoryDialog::finish(bool accept) {
    // Trimming drops leading and trailing spaces, so a title of only spaces is emitted as an empty
    // string.
    const QString text = field_->text().trimmed();
    // Cancel sends code 0 and confirm sends 1; nothing is emitted when answer(...) returns false.
    if (!answer(accept ? 1 : 0)) return;
    if (accept)
        Q_EMIT accepted(text);
    else
        Q_EMIT rejected();
}
