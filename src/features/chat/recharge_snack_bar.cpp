/*
 * Builds a rounded bar on top of a page, laid out as a warning icon, the text and a recharge
 * button, and shows it as soon as it is constructed. It places itself from the palette's side and
 * bottom margins, and watches its page's resize events to place itself again. It closes, and with
 * WA_DeleteOnClose is deleted, when the lifetime timer fires or the button is clicked. Colours are
 * read from the current theme at paint time.
 */
#include "features/chat/recharge_snack_bar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/chat_page_palette.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"
#include "features/chat/chat_page_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace pal = ChatPagePalette;

// ---- RechargeSnackBar ----

RechargeSnackBar::RechargeSnackBar(const QString &text, std::function<void()> onRecharge, QWidget *page)
    : QWidget(page) {
    setObjectName(QStringLiteral("RechargeSnackBar"));
    // Both the timer and the button only call close; this attribute makes that delete the bar.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(0);
    row->addWidget(new IconView(
        AppIcons::named(AppIcons::kWarning), pal::snackBar(AppTheme::brightnessOf(this)).iconSize,
        [](const QWidget *w) { return pal::snackBar(AppTheme::brightnessOf(w)).icon; }, this));
    row->addSpacing(8);
    text_ = new StyledText(
        text, AppFonts::ui(AppFonts::Size::body),
        [](const QWidget *w) { return pal::snackBar(AppTheme::brightnessOf(w)).text; }, this);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text_, 1);
    action_ = new StyledButton(pal::snackBarAction(), chat_page_rules::kRecharge, this);
    QPointer<RechargeSnackBar> self(this);
    connect(action_, &QAbstractButton::clicked, this, [self, onRecharge = std::move(onRecharge)] {
        // The bar closes before the callback runs, so a callback that opens something else does
        // not leave the bar above it.
        if (self) self->close();
        if (onRecharge) onRecharge();
    });
    row->addWidget(action_);
    // Filtering the page's events lets place run on each page resize.
    page->installEventFilter(this);
    place();
    show();
    // Raised above the page's other children, which were created before it.
    raise();
    QTimer::singleShot(lifetime, this, &QWidget::close);
}

QString RechargeSnackBar::text() const {
    return text_->text();
}

void RechargeSnackBar::place() {
    const QWidget *page = parentWidget();
    const pal::SnackBarStyle s = pal::snackBar(AppTheme::brightnessOf(this));
    // Example: an 800 px page with a 16 px side margin gives a 768 px wide bar.
    const int width = qMax(0, page->width() - 2 * s.side);
    const int height = qMax(s.minHeight, layout()->sizeHint().height());
    // The bottom edge sits s.bottom above the page's bottom, whatever the height turns out to be.
    setGeometry(s.side, page->height() - s.bottom - height, width, height);
}

bool RechargeSnackBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void RechargeSnackBar::paintEvent(QPaintEvent *) {
    const pal::SnackBarStyle s = pal::snackBar(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.fill);
    p.drawRoundedRect(QRectF(rect()), s.radius, s.radius);
}
