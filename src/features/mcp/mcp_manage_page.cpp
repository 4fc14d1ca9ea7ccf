/*
 * Builds the MCP manager page from two pieces: a row delegate that measures, paints and hit-tests
 * each server card, and a page that puts a stacked spinner, empty note and list inside a
 * BaseDialog. The delegate derives every part's rectangle from the row rectangle alone through
 * partsOf, so painting, clicks, tooltips and the page's rowParts all use the same geometry. A
 * click becomes helpRequested, keyRequested or toggleRequested only when press and release fall on
 * the same part of the same server. The page turns those signals into the key dialog, the help
 * dialog or a detached toggle on McpManageState. sync keeps the stacked body in step with the
 * loading flag and the model's rows.
 */
#include "features/mcp/mcp_manage_page.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/settings_icons.h"
#include "design/tokens/settings_palette.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/framed_rect.h"
#include "design/widgets/modal_card.h"
#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toggle_switch.h"
#include "features/mcp/mcp_key_dialogs.h"
#include "utils/async.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Drawn after a built-in server's name; its measured width plus badgeTextRoom and badgeGap is
// taken out of the room the name may use.
const QString kBadge = QStringLiteral("默认开启");
const QString kHelpTip = QStringLiteral("申请帮助");

// Reads the whole row back through the model's custom role and returns it by value, so each paint
// or event works on its own copy.
McpServerDisplay rowAt(const QModelIndex &index) {
    return index.data(McpServerListModel::DisplayRowRole).value<McpServerDisplay>();
}

using RowStyle = SettingsPalette::McpRowStyle;

QFont mcpManagePageNameFont(const RowStyle &s) {
    return AppFonts::ui(s.nameSize, s.nameWeight);
}
QFont mcpManagePageDescriptionFont(const RowStyle &s) {
    return AppFonts::ui(s.descriptionSize);
}
QFont mcpManagePageBadgeFont(const RowStyle &s) {
    return AppFonts::ui(s.badgeSize, s.badgeWeight);
}
// Used both to measure the key button in partsOf and to draw its label in paint, so the measured
// width and the drawn text match.
QFont keyFont(const RowStyle &s) {
    return AppFonts::ui(s.keySize, s.keyWeight);
}

}  // namespace

// ---- McpServerRowDelegate ----

QString McpServerRowDelegate::keyButtonText(const McpServerDisplay &row) {
    // A row with no userConfig reads as unconfigured. The label's width sets where the key and
    // help buttons sit, so the geometry changes with it.
    return row.userConfig && row.userConfig->hasKey() ? QStringLiteral("编辑 Key") : QStringLiteral("配置 Key");
}

// Lays parts out from right to left. The toggle hugs the right padding; then, only for servers
// that need a key, come the key button and the help circle; the text spans from the tile to
// whatever room is left. For a keyless server, help and key stay default QRects, which are empty,
// and the text runs up to the switch gap.
McpServerRowDelegate::Parts McpServerRowDelegate::partsOf(const QRect &rect, const McpServerDisplay &row) {
    const RowStyle s;  // the sizes alone, the same in both themes
    Parts p;
    // Half a gap off the top and bottom of each row gives a full gap between neighbouring cards;
    // scrollRoom is kept free on the right.
    p.card = rect.adjusted(0, s.gap / 2, -s.scrollRoom, -s.gap / 2);
    const int cy = p.card.center().y();
    p.tile = QRect(p.card.left() + s.pad, cy - s.tileSize / 2, s.tileSize, s.tileSize);
    // The +1 is needed because QRect::right() is left + width - 1. For example, with card left 0,
    // width 500 (right 499), pad 16 and kWidth 40, the left edge is 444, so the switch spans
    // 444..483, ending exactly pad pixels inside 499.
    p.toggle = QRect(p.card.right() - s.pad - ToggleSwitch::kWidth + 1, cy - ToggleSwitch::kHeight / 2,
                     ToggleSwitch::kWidth, ToggleSwitch::kHeight);
    int right = p.toggle.left() - s.switchGap;
    if (row.meta.requiresUserKey) {
        // The button is the label's advance plus keyTextRoom wide, so it is wider or narrower
        // depending on which label applies.
        const int keyWidth = QFontMetrics(keyFont(s)).horizontalAdvance(keyButtonText(row)) + s.keyTextRoom;
        p.key = QRect(right - keyWidth, cy - s.keyHeight / 2, keyWidth, s.keyHeight);
        p.help = QRect(p.key.left() - s.helpGap - s.helpSize, cy - s.helpSize / 2, s.helpSize, s.helpSize);
        right = p.help.left() - s.buttonsGap;
    }
    // tile.right() + 1 is the first pixel past the tile, so textGap is the exact spacing between
    // the tile and the text.
    p.textLeft = p.tile.right() + 1 + s.textGap;
    p.textRight = right;
    return p;
}

// Every row has the same height, which is what lets the list use setUniformItemSizes(true).
QSize McpServerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return QSize(option.rect.width(), RowStyle{}.rowHeight);
}

void McpServerRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const McpServerDisplay row = rowAt(index);
    // Colours follow the painting widget's brightness, while the geometry comes from partsOf's
    // default style.
    const RowStyle s = RowStyle::of(AppTheme::brightnessOf(option.widget));
    const Parts parts = partsOf(option.rect, row);
    // Saving and restoring the painter keeps pen, brush, font and render hints from leaking into
    // the next row painted with the same painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    paintFramedRect(*p, QRectF(parts.card), s.card, s.border, s.borderWidth, s.cardRadius);

    p->setPen(Qt::NoPen);
    p->setBrush(s.tile);
    p->drawRoundedRect(QRectF(parts.tile), s.tileRadius, s.tileRadius);
    p->setFont(AppFonts::icons(s.tileGlyphSize));
    p->setPen(s.tileGlyph);
    p->drawText(parts.tile, Qt::AlignCenter, SettingsIcons::glyph(SettingsIcons::kExtension));

    // Clamped at zero because in a very narrow row textRight can fall left of textLeft; a negative
    // width would otherwise reach elidedText and the text rectangles.
    const int textWidth = qMax(0, parts.textRight - parts.textLeft);
    const int cy = parts.card.center().y();
    const bool builtIn = McpConfigApi::isNoKeyMcp(row.meta.name);
    const QFont nameFont = mcpManagePageNameFont(s), badgeFont = mcpManagePageBadgeFont(s);
    const QFont descriptionFont = mcpManagePageDescriptionFont(s);
    const QFontMetrics nameMetrics(nameFont);
    const int badgeWidth = builtIn ? QFontMetrics(badgeFont).horizontalAdvance(kBadge) + s.badgeTextRoom : 0;
    // Example: with textWidth 300, badgeWidth 60 and badgeGap 6, the name gets 234 pixels and is
    // elided on the right to fit them.
    const int nameRoom = qMax(0, textWidth - (builtIn ? badgeWidth + s.badgeGap : 0));
    const QString name = nameMetrics.elidedText(row.meta.name, Qt::ElideRight, nameRoom);
    const QRect nameRect(parts.textLeft, cy + s.nameTop, nameRoom, s.nameHeight);
    p->setFont(nameFont);
    p->setPen(s.name);
    p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, name);
    if (builtIn) {
        // The badge starts after the elided name's actual advance, not at the end of nameRoom, so
        // it stays close to a short name.
        const QRectF badge(parts.textLeft + nameMetrics.horizontalAdvance(name) + s.badgeGap, cy + s.badgeTop,
                           badgeWidth, s.badgeHeight);
        p->setPen(Qt::NoPen);
        p->setBrush(s.badgeFill);
        p->drawRoundedRect(badge, s.badgeRadius, s.badgeRadius);
        p->setFont(badgeFont);
        p->setPen(s.badgeText);
        p->drawText(badge, Qt::AlignCenter, kBadge);
    }
    p->setFont(descriptionFont);
    p->setPen(s.description);
    p->drawText(QRect(parts.textLeft, cy + s.descriptionTop, textWidth, s.descriptionHeight),
                Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(descriptionFont).elidedText(row.meta.description, Qt::ElideRight, textWidth));

    // Help and key are drawn only for servers that need a key, in the rectangles partsOf reserved
    // for them; the key is drawn as a label only.
    if (row.meta.requiresUserKey) {
        p->setPen(Qt::NoPen);
        p->setBrush(s.helpFill);
        p->drawEllipse(QRectF(parts.help));
        p->setFont(AppFonts::ui(s.helpGlyphSize, s.helpGlyphWeight));
        p->setPen(s.helpGlyph);
        p->drawText(parts.help, Qt::AlignCenter, QStringLiteral("?"));
        p->setFont(keyFont(s));
        p->setPen(s.keyText);
        p->drawText(parts.key, Qt::AlignCenter, keyButtonText(row));
    }
    // The usable flag comes from the same McpManageState::switchUsable test that editorEvent
    // applies, so a switch drawn as disabled also ignores taps.
    ToggleSwitch::paintSwitch(*p, QRectF(parts.toggle), row.isEnabled(), McpManageState::switchUsable(row),
                              option.widget);
    p->restore();
}

// Tests the toggle first, with horizontal and vertical slop, then the exact key rectangle, then
// the help circle with helpSlop on every side; this order decides who wins where slop areas
// overlap. For help, the isEmpty test is required: a default empty rect grown by the slop becomes
// a real area around the origin that would catch clicks.
McpServerRowDelegate::Part McpServerRowDelegate::partAt(const QRect &rect, const McpServerDisplay &row,
                                                        const QPoint &pos) {
    const RowStyle s;
    const Parts parts = partsOf(rect, row);
    if (parts.toggle.adjusted(-s.switchSlopH, -s.switchSlopV, s.switchSlopH, s.switchSlopV).contains(pos))
        return Part::toggle;
    if (!parts.key.isEmpty() && parts.key.contains(pos)) return Part::key;
    const int slop = s.helpSlop;
    if (!parts.help.isEmpty() && parts.help.adjusted(-slop, -slop, slop, slop).contains(pos)) return Part::help;
    return Part::none;
}

bool McpServerRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) {
    // Only left-button press and release are handled. Moves, double clicks and other buttons
    // return false and are left to the view.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const McpServerDisplay row = rowAt(index);
    const Part part = partAt(option.rect, row, mouse->position().toPoint());
    // A press only records the server and part it hit and consumes the event; nothing is emitted
    // until the release.
    if (event->type() == QEvent::MouseButtonPress) {
        pressedName_ = row.meta.name;
        pressedPart_ = part;
        return true;
    }
    // Acts only when the release lands on the same server and the same part as the press, so
    // dragging off a button cancels it. The recorded press is cleared in every case.
    const bool same = pressedName_ == row.meta.name && pressedPart_ == part;
    pressedName_.clear();
    pressedPart_ = Part::none;
    if (!same) return true;
    switch (part) {
        case Part::help:
            Q_EMIT helpRequested(row.meta.name);
            break;
        case Part::key:
            Q_EMIT keyRequested(row.meta.name);
            break;
        case Part::toggle:
            // A disabled switch shows its value and does not react.
            if (McpManageState::switchUsable(row)) Q_EMIT toggleRequested(row.meta.name, !row.isEnabled());
            break;
        case Part::none:
            break;
    }
    return true;
}

bool McpServerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) {
    // The tooltip appears only over the help circle and its slop; everywhere else the base
    // delegate decides.
    if (event->type() == QEvent::ToolTip && partAt(option.rect, rowAt(index), event->pos()) == Part::help) {
        QToolTip::showText(event->globalPos(), kHelpTip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- McpManagePage ----

McpManagePage::McpManagePage(QWidget *parent, Deps deps) : OverlayPage(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("McpManagePage"));
    // Fills in the system URL handler when none is injected, so every help dialog receives a
    // callable openUrl.
    if (!deps_.openUrl) deps_.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // Parented to the page, so the state is destroyed together with it.
    state_ = new McpManageState(deps_.state, this);

    // The body has to exist before the dialog, which is handed body_ as its content.
    buildBody();
    // With dimTapCloses false, a tap on the dim area does nothing; only the dialog's close action
    // emits closeRequested.
    dialog_ = new BaseDialog(BaseDialog::Options{.title = QStringLiteral("MCP 管理"),
                                                 .iconGlyph = SettingsIcons::glyph(SettingsIcons::kExtension),
                                                 .onClose = [this] { Q_EMIT closeRequested(); },
                                                 .body = body_,
                                                 .width = kWidth,
                                                 .height = kHeight,
                                                 .footerText = std::nullopt,
                                                 .dimTapCloses = false},
                             this);

    // sync listens to the loading flag and to both model signals, because rows can arrive either
    // by a reset or by per-row changes.
    connect(state_, &McpManageState::changed, this, &McpManagePage::sync);
    McpServerListModel *model = &state_->model();
    connect(model, &QAbstractItemModel::modelReset, this, &McpManagePage::sync);
    connect(model, &QAbstractItemModel::dataChanged, this, &McpManagePage::sync);
    connect(delegate_, &McpServerRowDelegate::helpRequested, this,
            [this](const QString &name) { openHelpDialog(name); });
    connect(delegate_, &McpServerRowDelegate::keyRequested, this, [this](const QString &name) { openKeyDialog(name); });
    connect(delegate_, &McpServerRowDelegate::toggleRequested, this,
            [this](const QString &name, bool enabled) { detach(state_->toggle(name, enabled)); });
    // The state starts with loading true, so this first sync shows the spinner before any data
    // exists.
    sync();
    // The first load may fill rows from the cache before the service answers.
    detach(state_->load());
}

// The spinner, the empty note and the list, in that order.
void McpManagePage::buildBody() {
    // sync and the shows* queries address the pages by index (0, 1 and 2), so any new page must
    // keep this order.
    body_ = new QStackedWidget;
    auto *loading = new QWidget(body_);
    auto *loadingCol = new QVBoxLayout(loading);
    loadingCol->addWidget(new ArcSpinner(ArcSpinnerStyle::ring(28, fixedColor(AppColors::brandBlue())), loading), 0,
                          Qt::AlignCenter);
    body_->addWidget(loading);
    body_->addWidget(buildEmptyPane());
    body_->addWidget(buildListPage());
}

QWidget *McpManagePage::buildEmptyPane() {
    auto *empty = new QWidget(body_);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->setSpacing(10);
    // Stretches above and below centre the icon and text vertically.
    emptyCol->addStretch(1);
    emptyCol->addWidget(
        new IconView(SettingsIcons::glyph(SettingsIcons::kExtensionOff), 48, tokenOf(AppColors::textQuaternary), empty),
        0, Qt::AlignHCenter);
    auto *emptyText = new StyledText(QStringLiteral("暂无 MCP 数据源"), AppFonts::ui(AppFonts::Size::body),
                                     tokenOf(AppColors::textTertiary), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyCol->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyCol->addStretch(1);
    return empty;
}

// The API key note above the server list.
QWidget *McpManagePage::buildListPage() {
    auto *listPage = new QWidget(body_);
    auto *listCol = new QVBoxLayout(listPage);
    listCol->setContentsMargins(20, 14, 20, 4);
    listCol->setSpacing(8);
    auto *note = new StyledText(QStringLiteral("启用第三方数据源需补填 API Key，Key 加密保存"),
                                AppFonts::ui(AppFonts::Size::caption), tokenOf(AppColors::textTertiary), listPage);
    note->setWrap(true);
    listCol->addWidget(note);
    list_ = new QListView(listPage);
    list_->setObjectName(QStringLiteral("McpServerList"));
    list_->setFrameShape(QFrame::NoFrame);
    // No selection and no focus: rows react only through the delegate's editorEvent.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This is valid because sizeHint returns the same height for every row.
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    useSlimScrollBar(list_);
    // The delegate is parented to the list view; the page keeps the pointer so the constructor can
    // connect its signals after buildBody.
    delegate_ = new McpServerRowDelegate(list_);
    list_->setItemDelegate(delegate_);
    list_->setModel(&state_->model());
    listCol->addWidget(list_, 1);
    return listPage;
}

void McpManagePage::resizeEvent(QResizeEvent *) {
    // The dialog covers the whole overlay page and follows every resize.
    dialog_->setGeometry(rect());
}

// Loading takes precedence. Once load has shown cached rows it has already cleared the flag, so a
// cached list appears before the fetch returns.
void McpManagePage::sync() {
    if (state_->isLoading())
        body_->setCurrentIndex(0);
    else if (state_->items().isEmpty())
        body_->setCurrentIndex(1);
    else
        body_->setCurrentIndex(2);
}

bool McpManagePage::showsSpinner() const {
    return body_->currentIndex() == 0;
}
bool McpManagePage::showsEmpty() const {
    return body_->currentIndex() == 1;
}
bool McpManagePage::showsList() const {
    return body_->currentIndex() == 2;
}

// Returns nothing unless the list page is the current page.
QStringList McpManagePage::shownNames() const {
    QStringList out;
    if (!showsList()) return out;
    for (const McpServerDisplay &d : state_->items()) out << d.meta.name;
    return out;
}

// visualRect gives viewport coordinates that move with scrolling. An unknown name gives default
// Parts, all of whose rectangles are empty.
McpServerRowDelegate::Parts McpManagePage::rowParts(const QString &name) const {
    const int row = state_->model().indexOf(name);
    if (row < 0 || !showsList()) return {};
    const QRect rect = list_->visualRect(state_->model().index(row));
    return McpServerRowDelegate::partsOf(rect, state_->model().at(row));
}

ApiKeyInputDialog *McpManagePage::openKeyDialog(const QString &name) {
    const int row = state_->model().indexOf(name);
    if (row < 0) return nullptr;
    const McpServerDisplay d = state_->model().at(row);
    // hadKey is fixed when the dialog opens and passed to saveKey, which picks the toast wording
    // from it.
    const bool hadKey = d.userConfig && d.userConfig->hasKey();
    auto *dialog = new ApiKeyInputDialog(window(), d.meta.description, hadKey);
    // The connection captures the state and a QPointer to the dialog, not the page.
    McpManageState *st = state_;
    connect(dialog, &ApiKeyInputDialog::saveRequested, st,
            [st, name, hadKey, open = QPointer<ApiKeyInputDialog>(dialog)](const QString &key) {
                // saveKey runs this callback once the service answers; the QPointer check skips
                // the close if the dialog has already gone away.
                detach(st->saveKey(name, key, hadKey, [open] {
                    if (open) open->close();
                }));
            });
    dialog->closeWith(this);
    dialog->open();
    // Focus is set after open so that typing goes straight into the key field.
    dialog->keyField()->setFocus();
    return dialog;
}

ApiKeyHelpDialog *McpManagePage::openHelpDialog(const QString &name) {
    const int row = state_->model().indexOf(name);
    if (row < 0) return nullptr;
    const McpServerDisplay d = state_->model().at(row);
    // The dialog receives the page's openUrl, which is either the injected handler or the system
    // default.
    auto *dialog = new ApiKeyHelpDialog(window(), d.meta.name, d.meta.keyUrl, deps_.openUrl);
    dialog->closeWith(this);
    dialog->open();
    return dialog;
}
