/*
 * Builds a one-line search field from a magnifier icon, a frameless line edit and a clear button,
 * laid over a rounded fill that the widget paints itself. Typing and the clear button both emit
 * textEdited. The clear button is shown only while the text is not empty, and syncClear keeps that
 * in step after every change. Colours come from the watchlist header palette and are applied again
 * on palette or style changes. Focus events on the edit trigger a repaint so the focus border
 * follows.
 */
#include "features/watchlist/watchlist_widgets.h"

#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWatchlistWidgetsSearchGlyph = 58124;  // magnifier
constexpr int kClearGlyph = 58616;                   // cross in a circle
}  // namespace

WatchlistSearchField::WatchlistSearchField(const QString &hint, Look look, QWidget *parent)
    : QWidget(parent), look_(look) {
    // The light style's height is read whatever the current brightness, so the field keeps one
    // fixed height across themes.
    setFixedHeight(WatchlistPalette::HeaderStyle::of(Brightness::light).searchHeight);  // one for both
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    auto *icon = new IconView(
        AppIcons::glyph(kWatchlistWidgetsSearchGlyph), 18,
        [](const QWidget *w) { return WatchlistPalette::headerOf(w).searchIcon; }, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setFont(AppFonts::ui(AppFonts::Size::body));
    edit_->setPlaceholderText(hint);
    // The field draws the fill and the border; the line edit only holds the text.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    // Focus lands on the child edit, not on this widget, so the filter is how the field learns
    // when to repaint its border.
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    clear_ = new StyledButton(
        ButtonStyles::glyph(AppIcons::glyph(kClearGlyph, true), 16,
                            [](Brightness b) { return WatchlistPalette::HeaderStyle::of(b).searchIcon; }),
        this);
    clear_->setCursor(Qt::PointingHandCursor);
    // Without this, clicking clear would take focus from the edit and drop the focus border.
    clear_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    // QLineEdit::textEdited fires only for user edits, so setText below emits nothing.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
        syncClear();
        Q_EMIT textEdited(text);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the empty-text signal is sent by hand afterwards.
        edit_->clear();
        syncClear();
        Q_EMIT textEdited(QString());
    });
    applyColours();
    syncClear();
}

QString WatchlistSearchField::text() const {
    return edit_->text();
}

void WatchlistSearchField::setText(const QString &text) {
    edit_->setText(text);
    syncClear();
}

void WatchlistSearchField::syncClear() {
    clear_->setVisible(!edit_->text().isEmpty());
}

void WatchlistSearchField::applyColours() {
    const WatchlistPalette::HeaderStyle s = WatchlistPalette::headerOf(this);
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, s.searchText);
    pal.setColor(QPalette::PlaceholderText, s.searchHint);
    edit_->setPalette(pal);
}

void WatchlistSearchField::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColours();
}

bool WatchlistSearchField::eventFilter(QObject *watched, QEvent *event) {
    // paintEvent picks the border width and colour from edit_->hasFocus(), so a focus change needs
    // a repaint.
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void WatchlistSearchField::mousePressEvent(QMouseEvent *) {
    // Clicks on the margins or the icon still put the caret in the edit.
    edit_->setFocus(Qt::MouseFocusReason);
}

void WatchlistSearchField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const WatchlistPalette::HeaderStyle s = WatchlistPalette::headerOf(this);
    const bool focused = edit_->hasFocus();
    const qreal bw = focused ? s.searchFocusBorderWidth : s.searchBorderWidth;
    QPainterPath path;
    // The stroke is centred on the path, so the rect is inset by half the border width to keep it
    // inside the widget; a width of 2 insets 1 px on each side.
    path.addRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), s.searchRadius, s.searchRadius);
    p.fillPath(path, look_ == Look::onBanner ? s.bannerSearchFill : s.searchFill);
    // The plain look always has a border, while onBanner shows one only while focused.
    if (look_ == Look::plain || focused) {
        p.setPen(QPen(focused ? s.searchFocusBorder : s.searchBorder, bw));
        p.drawPath(path);
    }
}
