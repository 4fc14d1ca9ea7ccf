/*
 * Shows a short-lived one-line message bar at the bottom centre of a window. show() removes any
 * bar already visible there, creates a new child of the window, sizes and centres it with place(),
 * and arms a timer that hides and deletes it. The bar watches its window's resize events so it can
 * place itself again. It paints its own rounded fill and text, eliding the text to the width
 * place() gave it.
 */
#include "design/widgets/message_bar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/widget_palette.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

MessageBar::MessageBar(QWidget *window, const QString &text) : QWidget(window), text_(text) {
    setObjectName(QStringLiteral("MessageBar"));
    // Clicks pass through the bar to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Window resizes reach eventFilter, which calls place() again.
    window->installEventFilter(this);
    place();
}

MessageBar *MessageBar::show(QWidget *context, const QString &text, std::chrono::milliseconds time) {
    if (!context) return nullptr;
    QWidget *window = context->window();
    // At most one bar is shown per window. The old bar is hidden at once, so current() stops
    // finding it before its deletion runs.
    if (MessageBar *old = current(window)) {
        old->hide();
        old->deleteLater();
    }
    auto *bar = new MessageBar(window, text);
    bar->QWidget::show();
    bar->raise();
    // The bar is the timer's context object, so a bar that was replaced and deleted earlier gets
    // no call.
    QTimer::singleShot(time, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    return bar;
}

MessageBar *MessageBar::current(QWidget *window) {
    if (!window) return nullptr;
    for (MessageBar *bar : window->findChildren<MessageBar *>(Qt::FindDirectChildrenOnly)) {
        // Only direct children that are still visible count, so a bar hidden and waiting for
        // deleteLater is skipped.
        if (bar->isVisible()) return bar;
    }
    return nullptr;
}

namespace {
// The sizes are one for both themes.
WidgetPalette::SnackBarStyle messageBarSizes() {
    return WidgetPalette::SnackBarStyle::of(Brightness::light);
}

// The text's whole advance, rounded up: a rounded-down width would make the bar elide its own text.
int messageBarTextWidth(const QString &text) {
    return int(std::ceil(QFontMetricsF(AppFonts::ui(messageBarSizes().textSize)).horizontalAdvance(text)));
}
}  // namespace

QString MessageBar::shownText() const {
    const auto style = messageBarSizes();
    const int room = width() - 2 * style.paddingH;
    if (messageBarTextWidth(text_) <= room) return text_;
    return QFontMetricsF(AppFonts::ui(style.textSize)).elidedText(text_, Qt::ElideRight, room);
}

void MessageBar::place() {
    const auto style = messageBarSizes();
    QWidget *window = parentWidget();
    const int barWidth =
        qMin(window->width() - 2 * style.windowMargin, messageBarTextWidth(text_) + 2 * style.paddingH);
    const int barHeight = style.height;
    setGeometry((window->width() - barWidth) / 2, window->height() - barHeight - style.bottomGap, barWidth, barHeight);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent *) {
    const auto style = WidgetPalette::SnackBarStyle::of(AppTheme::brightnessOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.fill);
    painter.drawRoundedRect(QRectF(rect()), AppTheme::snackBarRadius, AppTheme::snackBarRadius);
    painter.setFont(AppFonts::ui(style.textSize));
    painter.setPen(style.text);
    painter.drawText(rect().adjusted(style.paddingH, 0, -style.paddingH, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     shownText());
}
