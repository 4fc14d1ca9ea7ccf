/*
 * Draws and drives the sidebar's conversation list. A delegate paints each row (fill, active bar,
 * mode tag, title, time line, pin mark, hover buttons) or the paging footer, and the list maps
 * pointer positions to row parts and turns them into signals. Painting and hit testing both take
 * the button squares from partRect, so what is drawn and what can be tapped are the same squares.
 * Renaming opens a persistent editor on the row and records it in editing_. While editing_ is set,
 * the delegate paints only the fill behind the form and the row does not react to the pointer.
 */
#include "features/history/sidebar_history_list.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/styled_button.h"
#include "features/history/history_mode_tag.h"
#include "features/history/history_time.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

using SidebarHistoryListStyle = HistoryPalette::SidebarRowStyle;

// The sizes are one for both themes.
const SidebarHistoryListStyle &sidebarRowSizes() {
    // Built once, on first use, from the light palette. Only its size fields are read through
    // here; colours come from the style made for the widget's brightness at paint time.
    static const SidebarHistoryListStyle sizes = SidebarHistoryListStyle::of(Brightness::light);
    return sizes;
}

// The row's rounded box is the item rect shrunk by boxInsetH on each side and by boxInsetV at top
// and bottom. With insets of, say, 8 and 2, a 240×52 item gives a 224×48 box. The fill, the
// editor, the button squares and the content edge are all placed from it.
QRectF boxOf(const QRect &rect) {
    const qreal h = sidebarRowSizes().boxInsetH, v = sidebarRowSizes().boxInsetV;
    return QRectF(rect).adjusted(h, v, -h, -v);
}

// The row's raw time string put into the sidebar's form against the list's current time; the row
// itself stores only the raw string.
QString sidebarHistoryListTimeLine(const QModelIndex &index, const SidebarHistoryList *list) {
    return HistoryTime::sidebarText(index.data(HistoryListModel::TimeRole).toString(), list->now());
}

// Only a row without any time text is the one-line form; a time that cannot be read keeps the
// two-line form with an empty time line.
bool hasSidebarTimeLine(const QModelIndex &index) {
    return !index.data(HistoryListModel::TimeRole).toString().isEmpty();
}

// Left edge of the row's content: after the lead (the active bar sits in it).
int sidebarHistoryListContentLeft(const QRect &rect) {
    // Shared by paint and tagRect, so the area that hit tests the tag is exactly where the tag is
    // drawn.
    return int(boxOf(rect).left()) + sidebarRowSizes().contentLead;
}

// Paints rows and the footer, sizes them by whether they have a time line, and supplies the inline
// rename form in place of the standard text editor.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(SidebarHistoryList *list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Colours are taken per paint from the widget's brightness, so a theme change shows on the
        // next repaint without rebuilding anything.
        const SidebarHistoryListStyle style = SidebarHistoryListStyle::of(AppTheme::brightnessOf(option.widget));
        // The paging row has its own painter and none of the row logic below; the spin angle comes
        // from the list, so the loading mark turns as the list repaints.
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            HistoryFooter::paint(*painter, option.rect,
                                 HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt()),
                                 list_->spinAngle(), style.accent, style.endText, QStringLiteral("没有更多了"));
            return;
        }
        list_->countPaint();
        const bool active = index.data(HistoryListModel::SelectedRole).toBool();
        const bool editing = index == list_->editingIndex();
        // A row being renamed never shows its hover state, so its buttons are not drawn under the
        // form.
        const bool hovered = !editing && index == list_->hoveredIndex();
        const QRectF box = boxOf(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        // The fill is drawn before the editing check, so the rename form sits on the row's fill
        // with nothing else painted beneath it.
        if (active || hovered) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(active ? style.activeFill : style.hoverFill);
            painter->drawRoundedRect(box, style.radius, style.radius);
        }
        if (editing) {
            painter->restore();
            return;
        }
        if (active) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(style.accent);
            // A radius of half the width gives the bar fully rounded ends; the bar is centred
            // vertically in the box.
            const qreal barRadius = style.barWidth / 2;
            painter->drawRoundedRect(QRectF(box.left() + style.barLeft, box.center().y() - style.barHeight / 2,
                                            style.barWidth, style.barHeight),
                                     barRadius, barRadius);
        }
        int left = sidebarHistoryListContentLeft(option.rect);
        const int top = option.rect.top();
        const int height = option.rect.height();
        // The text's right limit starts paddingRight inside the box and is pulled left by the pin
        // mark and, when hovered, by the buttons.
        int right = int(box.right()) - style.paddingRight;
        // The pin mark sits at the row's end, so pinned titles line up with the others; while the
        // row is hovered its pin button stands there instead.
        if (index.data(HistoryListModel::PinnedRole).toBool() && !hovered) {
            painter->setFont(AppFonts::icons(style.pinSize));
            painter->setPen(style.accent);
            painter->drawText(QRect(right - style.pinWidth, top, style.pinWidth, height), Qt::AlignCenter,
                              AppIcons::glyph(58338, true));
            // The pin takes its width plus a gap off the title's room, so a pinned title elides
            // earlier rather than running under the mark.
            right -= style.pinWidth + style.pinGap;
        }
        // The tag kind follows from the agent-direct flag together with the mode string.
        const auto kind = HistoryModeTag::kindOf(index.data(HistoryListModel::AgentDirectRole).toBool(),
                                                 index.data(HistoryListModel::ModeRole).toString());
        HistoryModeTag::paint(*painter,
                              QRectF(left, top + (height - HistoryModeTag::kSize.height()) / 2.0,
                                     HistoryModeTag::kSize.width(), HistoryModeTag::kSize.height()),
                              kind);
        left += HistoryModeTag::kSize.width() + style.tagGap;
        // While hovered, the title ends hoverGap before the rename square, which partRect places
        // leftmost of the three buttons, so text never runs under a button.
        if (hovered) right = list_->partRect(index, SidebarHistoryList::rename).left() - style.hoverGap;
        painter->setFont(AppFonts::ui(style.titleSize, active ? style.activeTitleWeight : style.titleWeight));
        painter->setPen(active ? style.accent : style.title);
        // qMax(0, …) keeps the elide width from going negative when the row is narrower than its
        // fixed parts; the title then elides to nothing.
        const QString title = painter->fontMetrics().elidedText(index.data(HistoryListModel::TitleRole).toString(),
                                                                Qt::ElideRight, qMax(0, right - left));
        const QString time = sidebarHistoryListTimeLine(index, list_);
        // Without a time the title is centred over the whole row height; with one, title and time
        // go into fixed bands at titleTop and timeTop.
        if (!hasSidebarTimeLine(index)) {
            painter->drawText(QRect(left, top, right - left, height), Qt::AlignVCenter | Qt::AlignLeft, title);
        } else {
            painter->drawText(QRect(left, top + style.titleTop, right - left, style.titleHeight),
                              Qt::AlignVCenter | Qt::AlignLeft, title);
            painter->setFont(AppFonts::ui(style.timeSize));
            painter->setPen(style.time);
            painter->drawText(QRect(left, top + style.timeTop, right - left, style.timeHeight),
                              Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(time, Qt::ElideRight, qMax(0, right - left)));
        }
        // Buttons are painted last, over everything else in the row.
        if (hovered) paintButtons(*painter, index, style);
        painter->restore();
    }

    // The height comes from the row's data, not its width: footer heights by state, and a normal
    // row is 52 px with a time line and 40 px without.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (index.data(HistoryRowsProxy::FooterRole).toBool()) {
            const SidebarHistoryListStyle &sizes = sidebarRowSizes();
            switch (HistoryRowsProxy::FooterState(index.data(HistoryRowsProxy::FooterStateRole).toInt())) {
                case HistoryRowsProxy::FooterState::loading:
                    return {option.rect.width(), sizes.loadingFooterHeight};
                case HistoryRowsProxy::FooterState::more:
                    return {option.rect.width(), sizes.moreFooterHeight};
                case HistoryRowsProxy::FooterState::end:
                    break;
            }
            // Reached by the end state and by any state value outside the enum.
            return {option.rect.width(), sizes.endFooterHeight};
        }
        return {option.rect.width(),
                hasSidebarTimeLine(index) ? SidebarHistoryList::kRowHeight : SidebarHistoryList::kRowHeightNoTime};
    }

    // The form starts from the row's current title; later changes to the row do not reach it,
    // because setEditorData does nothing.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        return new SidebarRenameEditor(index.data(HistoryListModel::TitleRole).toString(), parent);
    }
    // The form keeps what is typed: a change of the row does not write into it, and nothing is
    // written back but through the rename request.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override {
        // The form covers the rounded box, so its own frame lines up with the row's fill.
        editor->setGeometry(boxOf(option.rect).toRect());
    }
    // Because every event returns false, the delegate's default editor handling of Tab, Enter,
    // Escape and focus loss is also skipped; only the form's own Enter and buttons end an edit.
    bool eventFilter(QObject *, QEvent *) override { return false; }  // no commit or close on focus loss

private:
    // The pin button's glyph variant and colour follow the pinned flag. The square under the
    // pointer gets a rounded plate, inset by buttonHoverInset, beneath its glyph.
    void paintButtons(QPainter &painter, const QModelIndex &index, const SidebarHistoryListStyle &style) const {
        const bool pinned = index.data(HistoryListModel::PinnedRole).toBool();
        const struct {
            SidebarHistoryList::Part part;
            QString glyph;
            QColor colour;
        } buttons[] = {{SidebarHistoryList::rename, AppIcons::glyph(58286), style.button},
                       {SidebarHistoryList::pin, AppIcons::glyph(58338, pinned), pinned ? style.accent : style.button},
                       {SidebarHistoryList::remove, AppIcons::glyph(58534), style.deleteIcon}};
        for (const auto &button : buttons) {
            const QRect rect = list_->partRect(index, button.part);
            // hoveredPart holds the Part value from partAt, so it matches at most one of the three
            // squares.
            if (list_->hoveredPart() == button.part) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(style.buttonHover);
                const qreal inset = style.buttonHoverInset;
                painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), style.buttonHoverRadius,
                                        style.buttonHoverRadius);
            }
            painter.setFont(AppFonts::icons(style.buttonIconSize));
            painter.setPen(button.colour);
            painter.drawText(rect, Qt::AlignCenter, button.glyph);
        }
    }

    SidebarHistoryList *list_;
};

}  // namespace

// ---- rename form ----

SidebarRenameEditor::SidebarRenameEditor(const QString &title, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SidebarRenameEditor"));
    setAutoFillBackground(false);
    auto *row = new QHBoxLayout(this);
    // The small right margin keeps the confirm and cancel squares close to the row's end.
    row->setContentsMargins(6, 6, 4, 6);
    row->setSpacing(2);
    // box_ only marks where paintEvent draws the field's rounded frame; the line edit inside it is
    // transparent.
    box_ = new QWidget(this);
    auto *inner = new QHBoxLayout(box_);
    inner->setContentsMargins(8, 0, 8, 0);
    field_ = new QLineEdit(title, box_);
    field_->setFrame(false);
    field_->setFont(AppFonts::ui(AppFonts::Size::compact));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    // Watches the field's focus so the frame can switch to its focused border.
    field_->installEventFilter(this);
    inner->addWidget(field_);
    row->addWidget(box_, 1);
    confirm_ =
        new StyledButton(ButtonStyles::glyph(AppIcons::glyph(57730), 18,
                                             [](Brightness b) { return SidebarHistoryListStyle::of(b).confirmIcon; }),
                         this);
    cancel_ =
        new StyledButton(ButtonStyles::glyph(AppIcons::glyph(58614), 18,
                                             [](Brightness b) { return SidebarHistoryListStyle::of(b).cancelIcon; }),
                         this);
    // Both squares are fixed at 26×26, so the field takes all the remaining width through its
    // stretch of 1.
    for (QAbstractButton *button : {confirm_, cancel_}) {
        button->setFixedSize(26, 26);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
    }
    // Enter and the confirm button both send the text exactly as typed; trimming happens in
    // finishRename.
    connect(confirm_, &QAbstractButton::clicked, this, [this] { Q_EMIT confirmed(field_->text()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { Q_EMIT confirmed(field_->text()); });
    connect(cancel_, &QAbstractButton::clicked, this, &SidebarRenameEditor::cancelled);
    // Focus given to the form goes to the field.
    setFocusProxy(field_);
}

bool SidebarRenameEditor::eventFilter(QObject *watched, QEvent *event) {
    // Only repaints; the event is passed on unchanged, so the field still receives it.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void SidebarRenameEditor::paintEvent(QPaintEvent *) {
    const auto style = HistoryPalette::FieldBoxStyle::sidebarRename(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = style.inset;
    // box_ is a direct child, so its geometry is already in this widget's coordinates.
    const QRectF field = QRectF(box_->geometry()).adjusted(inset, inset, -inset, -inset);
    const bool focused = field_->hasFocus();
    painter.setPen(
        QPen(focused ? style.focusBorder : style.border, focused ? style.focusBorderWidth : style.borderWidth));
    painter.setBrush(style.fill);
    painter.drawRoundedRect(field, style.radius, style.radius);
}

// ---- list ----

SidebarHistoryList::SidebarHistoryList(QWidget *parent) : HistoryRowsView(parent) {
    setObjectName(QStringLiteral("SidebarHistoryList"));
    // The delegate is parented to the list and lives as long as it.
    setItemDelegate(new RowDelegate(this));
}

// Returns an empty rect for rows with no visual rect, such as rows scrolled out of view. Buttons
// are kButton squares ending 4 px inside the box's right edge. For a box right at 230: right =
// 226, rename spans 154–178, pin 178–202 and remove 202–226, each centred on the box's vertical
// middle.
QRect SidebarHistoryList::partRect(const QModelIndex &index, Part part) const {
    const QRect rect = visualRect(index);
    if (rect.isEmpty()) return {};
    const QRectF box = boxOf(rect);
    switch (part) {
        case body:
            return box.toRect();
        case rename:
        case pin:
        case remove: {
            // Relies on rename, pin and remove being consecutive in the enum.
            const int slot = part - rename;  // 0, 1, 2 from the left
            const int right = int(box.right()) - 4;
            const int left = right - (3 - slot) * kButton;
            return QRect(left, int(box.center().y()) - kButton / 2, kButton, kButton);
        }
    }
    return {};
}

QRect SidebarHistoryList::tagRect(const QModelIndex &index) const {
    // No tag area for invalid, footer or being-renamed rows, since none of them has a painted tag.
    if (!index.isValid() || index == editing_ || index.data(HistoryRowsProxy::FooterRole).toBool()) return {};
    const QRect rect = visualRect(index);
    const int left = sidebarHistoryListContentLeft(rect);
    return QRect(left, rect.top() + (rect.height() - HistoryModeTag::kSize.height()) / 2, HistoryModeTag::kSize.width(),
                 HistoryModeTag::kSize.height());
}

bool SidebarHistoryList::reactsToPointer(const QModelIndex &index) const {
    // The row being renamed takes no hover or press, so clicks inside the form reach the form's
    // own widgets.
    return index.isValid() && index != editing_;
}

int SidebarHistoryList::partAt(const QModelIndex &index, const QPoint &pos) const {
    // The squares are tested whether or not the row is hovered. Anything outside all three, inside
    // the box or not, counts as the body.
    for (Part part : {rename, pin, remove}) {
        if (partRect(index, part).contains(pos)) return part;
    }
    return body;
}

void SidebarHistoryList::activate(const QModelIndex &index, int part) {
    const QString thread = threadOf(index);
    switch (part) {
        case body:
            Q_EMIT selected(thread);
            break;
        case rename:
            startRename(index);
            break;
        case pin:
            // Asks for the opposite of the row's current pin state; the row changes only when the
            // model does.
            Q_EMIT pinToggled(thread, !index.data(HistoryListModel::PinnedRole).toBool());
            break;
        case remove:
            Q_EMIT deleteRequested(thread);
            break;
        // Part values this list does not know are ignored.
        default:
            break;
    }
}

SidebarRenameEditor *SidebarHistoryList::editor() const {
    // Null when no rename is open, or when the row's index widget is not a rename form.
    return editing_.isValid() ? qobject_cast<SidebarRenameEditor *>(indexWidget(editing_)) : nullptr;
}

void SidebarHistoryList::startRename(const QModelIndex &index) {
    // Footer rows cannot be renamed.
    if (!index.isValid() || index.data(HistoryRowsProxy::FooterRole).toBool()) return;
    // Opening a second rename cancels the first, so only one form exists at a time.
    if (editing_.isValid()) finishRename(nullptr);
    // Clears hover first so the buttons of a row under the pointer disappear as the form opens.
    clearHover();
    editing_ = index;
    openPersistentEditor(index);
    SidebarRenameEditor *form = editor();
    if (!form) return;
    connect(form, &SidebarRenameEditor::confirmed, this, [this](const QString &text) { finishRename(&text); });
    connect(form, &SidebarRenameEditor::cancelled, this, [this] { finishRename(nullptr); });
    form->field()->setFocus();
    // Selecting the whole title means typing replaces it.
    form->field()->selectAll();
    viewport()->update(visualRect(index));
}

// Confirm (with the typed text) or cancel: the form closes either way; a non-empty trimmed text
// is asked for as the new title, even when it is the title already.
void SidebarHistoryList::finishRename(const QString *text) {
    // editing_ is copied and cleared first, so a second confirm or cancel returns at the next
    // check and the row paints normally again.
    const QPersistentModelIndex index = editing_;
    editing_ = QPersistentModelIndex();
    if (!index.isValid()) return;
    const QString thread = threadOf(index);
    const QString title = text ? text->trimmed() : QString();
    closePersistentEditor(index);
    // The editor is closed before the request is emitted, so a handler sees the row without its
    // form.
    viewport()->update(visualRect(index));
    // A cancel, or text that is empty after trimming, sends no request; the title stays as it was.
    if (!title.isEmpty()) Q_EMIT renameRequested(thread, title);
}
