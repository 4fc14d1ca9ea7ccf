/*
 * Builds the binding-dialog card as a window-wide overlay that places and paints the card itself.
 * The constructor creates a plain card widget holding a header strip, a scroll area and a footer
 * strip. relayout centres that card at a height fitted to its content. open presents the overlay
 * and lays it out once. After that, resizes and the body content's layout requests call relayout
 * again. paintEvent draws the shadow and the rounded fill at the card's rectangle, because the
 * card widget itself fills no background.
 */
#include "features/notices/bind_dialog_frame.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/box_shadow.h"
#include "design/widgets/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The short vertical bar in the brand blue before the header's icon.
class BindDialogFrameAccentBar : public QWidget {
public:
    // 4 by 18 with a 2 px radius, which rounds the short ends into half circles.
    explicit BindDialogFrameAccentBar(QWidget *parent) : QWidget(parent) { setFixedSize(4, 18); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::brandBlue());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// A strip with a hairline along one edge (the header's bottom, the footer's top).
class Lined : public QWidget {
public:
    // true puts the line on the bottom row (height - 1), false on the top row (0).
    Lined(bool bottom, QWidget *parent) : QWidget(parent), bottom_(bottom) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Paints just the hairline, leaving the card fill drawn by the overlay visible under the
        // rest of the strip.
        p.fillRect(QRectF(0, bottom_ ? height() - 1 : 0, width(), 1), AppColors::borderSubtle(this));
    }

private:
    bool bottom_;
};

}  // namespace

// The dim colour goes to WindowOverlay; the card is a plain child with no layout placing it, so
// only relayout sets its geometry.
BindDialogFrame::BindDialogFrame(QWidget *window, const QString &icon, bool iconIsGlyph, const QString &title)
    : WindowOverlay(window, NotificationPalette::dimLayer()) {
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("BindDialogCard"));
    auto *col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    header_ = new Lined(true, card_);
    auto *head = new QHBoxLayout(header_);
    head->setContentsMargins(20, 16, 14, 16);
    head->setSpacing(10);
    head->addWidget(new BindDialogFrameAccentBar(header_));
    if (iconIsGlyph) {
        head->addWidget(new IconView(
            icon, 20, [](const QWidget *) { return AppColors::brandBlue(); }, header_));
    } else {
        head->addWidget(new StyledText(icon, AppFonts::ui(18), tokenOf(AppColors::textPrimary), header_));
    }
    title_ = new StyledText(title, AppFonts::ui(16, AppFonts::kSemiBold), tokenOf(AppColors::textPrimary), header_);
    head->addWidget(title_, 1);
    // Exposed through closeButton(); this file sets up no handler for its click.
    auto *close = new IconButton(NotificationIcons::glyph(NotificationIcons::kClose), 20,
                                 tokenOf(AppColors::textTertiary), header_);
    close->setObjectName(QStringLiteral("BindDialogClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close_ = close;
    head->addWidget(close_);
    col->addWidget(header_);

    scroll_ = new QScrollArea(card_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(24, 20, 24, 20);
    body_->setSpacing(8);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on
    // Lets eventFilter see the content's LayoutRequest, which is posted when widgets are added to
    // or resized in the body.
    content_->installEventFilter(this);
    col->addWidget(scroll_, 1);

    footerBar_ = new Lined(false, card_);
    footer_ = new QHBoxLayout(footerBar_);
    footer_->setContentsMargins(24, 14, 24, 18);
    footer_->setSpacing(12);
    col->addWidget(footerBar_);
}

// Lays out after presenting, so the measurement uses the overlay's size as it is once shown.
void BindDialogFrame::open() {
    present();
    relayout();
}

void BindDialogFrame::setTitle(const QString &title) {
    title_->setText(title);
}

QString BindDialogFrame::title() const {
    return title_->text();
}

bool BindDialogFrame::eventFilter(QObject *watched, QEvent *event) {
    // Reacts only to the body content's layout requests; every event still reaches the base
    // filter.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) relayout();
    return WindowOverlay::eventFilter(watched, event);
}

// The width is kWidth, narrowed to the overlay less a margin on each side and never negative. The
// height is what the header, body and footer want at that width, capped by kMaxHeight and by the
// room left. For example, in a 600×500 overlay, w = min(440, 568) = 440; with 620 wanted, h =
// min(620, 560, 468) = 468, and the card lands at (80, 16).
void BindDialogFrame::relayout() {
    const int w = qMax(0, qMin(kWidth, width() - 2 * kMargin));
    const int contentH = body_->hasHeightForWidth() ? body_->totalHeightForWidth(w) : body_->totalSizeHint().height();
    const int wanted = header_->sizeHint().height() + contentH + footerBar_->sizeHint().height();
    // Clamped at 0 for an overlay shorter than the two margins: a height of 20 gives 20 - 32 =
    // -12, which becomes 0.
    const int h = qMax(0, std::min({wanted, int(kMaxHeight), height() - 2 * kMargin}));
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    // Repaints the overlay because paintEvent draws the shadow and the fill at the card's new
    // rectangle.
    update();
}

void BindDialogFrame::resizeEvent(QResizeEvent *event) {
    // Base first, then relayout, so the card follows the overlay's new size.
    WindowOverlay::resizeEvent(event);
    relayout();
}

void BindDialogFrame::paintEvent(QPaintEvent *event) {
    // Whatever the base paints goes first; the shadow and the card fill are drawn on top of it,
    // beneath the child card widget.
    WindowOverlay::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(card_->geometry());
    // The shadow comes before the fill, so the fill covers the shadow's inner part.
    BoxShadows::paint(p, box, kRadius, AppElevation::cardOf(this));
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, AppColors::surface(this));
}
