/*
 * Lays out the conversation history page: a header above a stacked body that holds either the card
 * list or an empty state. The header is a band with a search box when narrow, or a title with a
 * new-chat button when wide; the window's width decides on every resize and show. Search text is
 * passed to the list's row proxy as a filter only in the narrow form. `showRows` re-reads the row
 * count and the applied filter after every filter or row change to set the empty state's icon,
 * texts and button. A card's menu opens an action sheet; its choices become rename, pin and delete
 * signals, rename and delete only after a dialog.
 */
#include "features/history/mobile_history_page.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/history_palette.h"
#include "design/widgets/confirm_dialog.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/history/history_card_list.h"
#include "features/history/history_dialogs.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

using MobileHistoryPageStyle = HistoryPalette::HistoryPageStyle;

// Makes a colour token that reads one member of the page style for the brightness of whichever
// widget asks, so the colour follows theme changes. For example,
// `styled(&MobileHistoryPageStyle::title)` yields the title colour.
ColorToken styled(QColor MobileHistoryPageStyle::*colour) {
    return [colour](const QWidget *w) { return MobileHistoryPageStyle::of(AppTheme::brightnessOf(w)).*colour; };
}

// The narrow header's band.
class Band : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), MobileHistoryPageStyle::of(AppTheme::brightnessOf(this)).band);
    }
};

// The search box on the band, its field's text and hint in the colours of the box's theme.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;
    void setEdit(QLineEdit *edit) {
        edit_ = edit;
        restyle();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MobileHistoryPageStyle::of(AppTheme::brightnessOf(this)).searchFill);
        // A radius of half the height gives fully round ends: 20 px for the 40 px box.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    void changeEvent(QEvent *event) override {
        QWidget::changeEvent(event);
        // A palette change on the box re-applies the field's colours, so its text and hint follow
        // the theme.
        if (event->type() == QEvent::PaletteChange) restyle();
    }

private:
    void restyle() {
        if (!edit_) return;
        const MobileHistoryPageStyle style = MobileHistoryPageStyle::of(AppTheme::brightnessOf(this));
        const QString sheet =
            QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; color: %1; }")
                .arg(style.searchText.name());
        // The sheet and palette are set only when they differ, so an unchanged theme does not
        // re-style the field.
        if (edit_->styleSheet() != sheet) edit_->setStyleSheet(sheet);
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Text, style.searchText);
        palette.setColor(QPalette::PlaceholderText, style.searchHint);
        if (palette != edit_->palette()) edit_->setPalette(palette);
    }

    // Becomes null if the field is destroyed; `restyle` then does nothing.
    QPointer<QLineEdit> edit_;
};

}  // namespace

MobileHistoryPage::MobileHistoryPage(QWidget *parent) : HistoryListView(parent) {
    setObjectName(QStringLiteral("MobileHistoryPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildHeaders());
    QWidget *body = buildBody();
    col->addSpacing(6);
    col->addWidget(body, 1);
    // Wiring needs the header and body widgets built first. `showRows` runs last, so the body is
    // set even when `chooseHeader` does not re-apply the search.
    connectViews();
    chooseHeader();
    showRows();
}

// The narrow layout's band with the search box, and the wide layout's title; one shows at a time.
QWidget *MobileHistoryPage::buildHeaders() {
    header_ = new QStackedWidget(this);
    // Index 0 is the narrow band and 1 the wide header; `chooseHeader` selects by these indices.
    header_->addWidget(buildSearchBand());
    header_->addWidget(buildWideHeader());
    return header_;
}

QWidget *MobileHistoryPage::buildSearchBand() {
    auto *band = new Band(header_);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 16, 12);
    bandRow->setSpacing(12);
    auto *box = new SearchBox(band);
    box->setFixedHeight(40);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 0, 10, 0);
    boxRow->setSpacing(8);
    boxRow->addWidget(new IconView(AppIcons::glyph(58124), 18, styled(&MobileHistoryPageStyle::searchIcon), box));
    search_ = new QLineEdit(box);
    search_->setFrame(false);
    search_->setFont(AppFonts::ui(AppFonts::Size::body));
    search_->setPlaceholderText(QStringLiteral("搜索对话..."));
    search_->setFocusPolicy(Qt::ClickFocus);  // no focus of its own when the page shows
    box->setEdit(search_);
    boxRow->addWidget(search_, 1);
    clear_ =
        new StyledButton(ButtonStyles::glyph(AppIcons::glyph(58616), 18,
                                             [](Brightness b) { return MobileHistoryPageStyle::of(b).searchIcon; }),
                         box);
    clear_->setCursor(Qt::PointingHandCursor);
    // Hidden until the field has text; `setSearchText` toggles it.
    clear_->hide();
    boxRow->addWidget(clear_);
    bandRow->addWidget(box, 1);
    bandNewChat_ = new StyledButton(HistoryPalette::pillButton(QString(), &MobileHistoryPageStyle::bandButtonFill,
                                                               &MobileHistoryPageStyle::onBandButton),
                                    QStringLiteral("开始对话"), band);
    bandRow->addWidget(bandNewChat_);
    return band;
}

QWidget *MobileHistoryPage::buildWideHeader() {
    auto *wide = new QWidget(header_);
    auto *wideRow = new QHBoxLayout(wide);
    wideRow->setContentsMargins(24, 20, 24, 12);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(new StyledText(QStringLiteral("对话"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                     styled(&MobileHistoryPageStyle::title), wide));
    titles->addWidget(new StyledText(QStringLiteral("查看和管理您的全部对话记录"),
                                     AppFonts::ui(AppFonts::Size::compact), styled(&MobileHistoryPageStyle::subtitle),
                                     wide));
    wideRow->addLayout(titles, 1);
    wideNewChat_ = new StyledButton(HistoryPalette::pillButton(AppIcons::glyph(58324), &MobileHistoryPageStyle::button,
                                                               &MobileHistoryPageStyle::onButton),
                                    QStringLiteral("新建对话"), wide);
    wideRow->addWidget(wideNewChat_, 0, Qt::AlignVCenter);
    return wide;
}

// The list, or the empty state.
QWidget *MobileHistoryPage::buildBody() {
    body_ = new QStackedWidget(this);
    list_ = new HistoryCardList(body_);
    buildEmptyState();
    // The list is added first and so is current until `showRows` runs.
    body_->addWidget(list_);
    body_->addWidget(empty_);
    return body_;
}

void MobileHistoryPage::buildEmptyState() {
    empty_ = new QWidget(body_);
    auto *emptyCol = new QVBoxLayout(empty_);
    emptyCol->setContentsMargins(24, 24, 24, 24);
    emptyCol->setSpacing(10);
    emptyCol->addStretch(1);
    emptyIcon_ = new IconView(AppIcons::glyph(57708), 56, styled(&MobileHistoryPageStyle::emptyIcon), empty_);
    emptyCol->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    emptyCol->addSpacing(6);
    emptyTitle_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                                 styled(&MobileHistoryPageStyle::emptyTitle), empty_);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyTitle_);
    emptyLine_ = new StyledText(QString(), AppFonts::ui(AppFonts::Size::compact),
                                styled(&MobileHistoryPageStyle::emptyText), empty_);
    emptyLine_->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyLine_);
    emptyCol->addSpacing(10);
    emptyButton_ = new StyledButton(HistoryPalette::pillButton(AppIcons::glyph(57708), &MobileHistoryPageStyle::button,
                                                               &MobileHistoryPageStyle::onButton),
                                    QStringLiteral("开始对话"), empty_);
    emptyCol->addWidget(emptyButton_, 0, Qt::AlignHCenter);
    // Stretches of 1 above and 2 below put a third of the spare height above the content, placing
    // it above the middle.
    emptyCol->addStretch(2);
}

void MobileHistoryPage::connectViews() {
    for (QAbstractButton *button : {wideNewChat_, bandNewChat_, emptyButton_})
        connect(button, &QAbstractButton::clicked, this, &HistoryListView::newChatRequested);
    connect(search_, &QLineEdit::textChanged, this, &MobileHistoryPage::setSearchText);
    // Clearing emits `textChanged`, which hides this button and re-applies the now empty filter.
    connect(clear_, &QAbstractButton::clicked, this, [this] { search_->clear(); });
    connect(list_, &HistoryCardList::openRequested, this, [this](const QModelIndex &index) {
        Q_EMIT selected(index.data(HistoryListModel::ThreadIdRole).toString());
    });
    // A thin lambda: `openActions` does its own checks on the index.
    connect(list_, &HistoryCardList::menuRequested, this, [this](const QModelIndex &index) { openActions(index); });
    HistoryRowsProxy *rows = list_->rows();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &MobileHistoryPage::showRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &MobileHistoryPage::showRows);
}

void MobileHistoryPage::setHistoryModel(HistoryListModel *model) {
    list_->setHistoryModel(model);
    showRows();
}

void MobileHistoryPage::setHistoryStatus(const HistoryViewStatus &status) {
    // The status goes only to the list; this page's empty state does not depend on loading.
    list_->setStatus(status);
}

QString MobileHistoryPage::searchText() const {
    // Reads the filter actually applied, so in the wide form this is empty even when the field
    // still holds text.
    return list_->rows()->filterText();
}

QAbstractButton *MobileHistoryPage::newChatButton() const {
    return wide_ ? wideNewChat_ : bandNewChat_;
}

bool MobileHistoryPage::showsEmptyState() const {
    return body_->currentWidget() == empty_;
}

QString MobileHistoryPage::emptyTitle() const {
    return showsEmptyState() ? emptyTitle_->text() : QString();
}

QString MobileHistoryPage::emptyLine() const {
    return showsEmptyState() ? emptyLine_->text() : QString();
}

// The clear button shows only while the field has text.
void MobileHistoryPage::setSearchText(const QString &text) {
    clear_->setVisible(!text.isEmpty());
    applySearch();
}

// A search the user could neither see nor clear would leave the list looking incomplete.
void MobileHistoryPage::applySearch() {
    // The wide form shows no search box, so no filter is applied there. The field keeps its text,
    // and it is applied again when the page narrows.
    list_->rows()->setFilterText(wide_ ? QString() : search_->text());
    showRows();
}

void MobileHistoryPage::showRows() {
    const bool none = list_->rowCount() == 0;
    // Because this reads the applied filter, the wide form always shows the no-history variant.
    const bool searching = !searchText().isEmpty();
    emptyIcon_->setGlyph(AppIcons::glyph(searching ? 58124 : 57708));
    emptyTitle_->setText(searching ? QStringLiteral("未找到相关对话") : QStringLiteral("暂无历史对话"));
    emptyLine_->setText(searching ? QStringLiteral("尝试其他关键词")
                                  : QStringLiteral("点击下方按钮，开启一段全新投研对话"));
    // The start button is hidden while searching; the other texts switch to the no-match variant.
    emptyButton_->setVisible(!searching);
    body_->setCurrentWidget(none ? empty_ : static_cast<QWidget *>(list_));
}

void MobileHistoryPage::chooseHeader() {
    const QWidget *host = window();
    // The top-level window's width decides, not the page's own width.
    const int width = host ? host->width() : this->width();
    // `std::exchange` stores the new form and returns the old one, so a width at or above
    // `kWideMinWidth` selects the wide header.
    const bool wasWide = std::exchange(wide_, width >= kWideMinWidth);
    header_->setCurrentIndex(wide_ ? 1 : 0);
    // Fixed to the shown header's preferred height, so the stack does not take the height of the
    // taller hidden page.
    header_->setFixedHeight(header_->currentWidget()->sizeHint().height());
    // The filter is re-applied only when the form flips, since only then does the applied search
    // change.
    if (wide_ != wasWide) applySearch();
}

void MobileHistoryPage::resizeEvent(QResizeEvent *event) {
    HistoryListView::resizeEvent(event);
    chooseHeader();
}

void MobileHistoryPage::showEvent(QShowEvent *event) {
    HistoryListView::showEvent(event);
    // Checked on show too, so the header matches the window size at the moment the page appears.
    chooseHeader();
}

// The card's menu. Its choice runs only while the card is still shown; the rename and the delete
// ask first, and the delete then goes through the shell's own confirmation too.
void MobileHistoryPage::openActions(const QModelIndex &index) {
    // Ignores an invalid index and the paging row (`FooterRole` true), and does nothing without a
    // window to host the sheet.
    if (!index.isValid() || index.data(HistoryRowsProxy::FooterRole).toBool() || !window()) return;
    // A persistent index follows the card through model changes and becomes invalid if the row is
    // removed; the choice is then dropped.
    const QPersistentModelIndex card(index);
    auto *sheet = new HistoryActionSheet(window(), index.data(HistoryListModel::PinnedRole).toBool());
    sheet->closeWith(this);
    sheet_ = sheet;
    connect(sheet, &HistoryActionSheet::chosen, this, [this, card](HistoryActionSheet::Action action) {
        if (!card.isValid()) return;
        // The thread and title are read when a choice is made, not when the menu opened.
        const QString thread = card.data(HistoryListModel::ThreadIdRole).toString();
        const QString title = card.data(HistoryListModel::TitleRole).toString();
        switch (action) {
            case HistoryActionSheet::Action::rename: {
                auto *dialog = new RenameHistoryDialog(window(), title);
                dialog->closeWith(this);
                rename_ = dialog;
                connect(dialog, &RenameHistoryDialog::accepted, this, [this, thread, title](const QString &text) {
                    // Only a non-empty name that differs from the title at choice time is sent as
                    // a rename.
                    if (!text.isEmpty() && text != title) Q_EMIT renameRequested(thread, text);
                });
                break;
            }
            case HistoryActionSheet::Action::togglePin:
                // Asks for the opposite of the card's pinned flag as read at choice time.
                Q_EMIT pinToggled(thread, !card.data(HistoryListModel::PinnedRole).toBool());
                break;
            case HistoryActionSheet::Action::remove: {
                ConfirmDialog::Options options;
                options.title = QStringLiteral("删除对话");
                options.titleSize = 16;
                options.text = QStringLiteral("确定要删除这段对话吗？此操作无法撤销。");
                options.confirmText = QStringLiteral("删除");
                auto *dialog = new ConfirmDialog(window(), options);
                dialog->closeWith(this);
                confirm_ = dialog;
                connect(dialog, &OverlayDialog::answered, this, [this, thread](int code) {
                    // Only a yes answer sends the delete; any other answer code does nothing.
                    if (code == YesNo::kYes) Q_EMIT deleteRequested(thread);
                });
                break;
            }
        }
    });
}
