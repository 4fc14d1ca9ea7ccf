/*
 * Builds the shared binding-dialog card inside an OverlayDialog. The frame function hands the base
 * class the dim colour, width, margins, maximum height, fill, radius, shadow and tap rule. The
 * constructor fills the base's box with a header strip, a scroll area and a footer strip, stacked
 * in one column. Callers fill the body and footer through the accessors. When the body content
 * asks for a new layout, the event filter asks the base class to lay out again, and boxHeightFor
 * reports the height the three parts want at the box width the base passes in.
 */
#include "features/notices/bind_dialog.h"

#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/notification_icons.h"
#include "design/tokens/notification_palette.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The short vertical bar in the brand blue before the header's icon.
class BindDialogAccentBar : public QWidget {
public:
    // Fixed at 4 by 18 so the header row cannot stretch it; the 2 px radius in paintEvent is half
    // the width, so both ends come out fully round.
    explicit BindDialogAccentBar(QWidget *parent) : QWidget(parent) { setFixedSize(4, 18); }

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
    // bottom picks the edge: true draws the line on the last pixel row (height - 1), false on row
    // 0.
    Lined(bool bottom, QWidget *parent) : QWidget(parent), bottom_(bottom) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // Only the 1 px line is painted; the rest of the strip stays transparent, so whatever lies
        // beneath it shows through.
        p.fillRect(QRectF(0, bottom_ ? height() - 1 : 0, width(), 1), AppColors::borderSubtle(this));
    }

private:
    bool bottom_;
};

// Gathers the card's look from BindDialog's constants, so the class constants are the one source
// of its width, margins, maximum height and radius.
OverlayDialog::Frame bindDialogFrame() {
    OverlayDialog::Frame f;
    f.dim = fixedColor(NotificationPalette::dimLayer());
    f.width = BindDialog::kWidth;
    f.sideMargin = BindDialog::kMargin;
    f.verticalMargin = BindDialog::kMargin;
    f.maxHeight = BindDialog::kMaxHeight;
    f.boxFill = tokenOf(AppColors::surface);
    f.radius = BindDialog::kRadius;
    // The shadow is computed from the widget passed in at the time of the call, not once here.
    f.shadow = [](const QWidget *w) { return AppElevation::cardOf(w); };
    f.dimTap = OverlayDialog::DimTap::holds;
    return f;
}

}  // namespace

// Header, body and footer go into one column with no margins or spacing, so the hairline strips
// touch the body directly; the body alone takes the extra height (stretch 1).
BindDialog::BindDialog(QWidget *window, const QString &icon, bool iconIsGlyph, const QString &title)
    : OverlayDialog(window, bindDialogFrame()) {
    QWidget *const card = box();
    card->setObjectName(QStringLiteral("BindDialogCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    header_ = new Lined(true, card);
    auto *head = new QHBoxLayout(header_);
    head->setContentsMargins(20, 16, 14, 16);
    head->setSpacing(10);
    head->addWidget(new BindDialogAccentBar(header_));
    // An icon-font glyph becomes a 20 px IconView in the brand blue; any other string is drawn as
    // heading-size text.
    if (iconIsGlyph) {
        head->addWidget(new IconView(
            icon, 20, [](const QWidget *) { return AppColors::brandBlue(); }, header_));
    } else {
        head->addWidget(
            new StyledText(icon, AppFonts::ui(AppFonts::Size::heading), tokenOf(AppColors::textPrimary), header_));
    }
    title_ = new StyledText(title, AppFonts::ui(AppFonts::Size::subtitle, AppFonts::kSemiBold),
                            tokenOf(AppColors::textPrimary), header_);
    // Stretch 1 gives the title all spare width, which pushes the close cross to the right edge.
    head->addWidget(title_, 1);
    auto *close = new StyledButton(ButtonStyles::glyph(NotificationIcons::glyph(NotificationIcons::kClose), 20,
                                                       ButtonStyles::toneOf(AppColors::textTertiary)),
                                   header_);
    close->setObjectName(QStringLiteral("BindDialogClose"));
    close->setToolTip(QStringLiteral("关闭"));
    // Kept as a QAbstractButton, so cancel() and the callers of closeButton() need only click()
    // and the clicked signal.
    close_ = close;
    head->addWidget(close_);
    col->addWidget(header_);

    scroll_ = new QScrollArea(card);
    scroll_->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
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
    // The body content posts a LayoutRequest when its layout is invalidated, for example when a
    // caller adds widgets to it; the filter below turns that into a new card layout.
    content_->installEventFilter(this);
    col->addWidget(scroll_, 1);

    footerBar_ = new Lined(false, card);
    footer_ = new QHBoxLayout(footerBar_);
    footer_->setContentsMargins(24, 14, 24, 18);
    footer_->setSpacing(12);
    col->addWidget(footerBar_);
}

void BindDialog::cancel() {
    // What the cross does, as the dialog wires it (nothing while it is disabled).
    close_->click();
}

void BindDialog::setTitle(const QString &title) {
    title_->setText(title);
}

QString BindDialog::title() const {
    return title_->text();
}

bool BindDialog::eventFilter(QObject *watched, QEvent *event) {
    // Only the body content is watched, and only for layout requests; every event, this one
    // included, still goes on to the base filter.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) relayout();
    return OverlayDialog::eventFilter(watched, event);
}

// The second argument is not used, so the answer depends only on the width. For example, a header
// hint of 56, a body of 200 at that width and a footer of 68 give 324.
int BindDialog::boxHeightFor(int boxWidth, int) {
    // A height-for-width body, such as one with wrapping text, is measured at the box width; any
    // other body falls back to its size hint. Both totals include the body's own margins.
    const int contentH =
        body_->hasHeightForWidth() ? body_->totalHeightForWidth(boxWidth) : body_->totalSizeHint().height();
    return header_->sizeHint().height() + contentH + footerBar_->sizeHint().height();
}
