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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    place();
}

MessageBar *MessageBar::show(QWidget *context, const QString &text, std::chrono::milliseconds time) {
    if (!context) return nullptr;
    QWidget *window = context->window();
    if (MessageBar *old = current(window)) {
        old->hide();
        old->deleteLater();
    }
    auto *bar = new MessageBar(window, text);
    bar->QWidget::show();
    bar->raise();
    QTimer::singleShot(time, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    return bar;
}

MessageBar *MessageBar::current(QWidget *window) {
    if (!window) return nullptr;
    for (MessageBar *bar : window->findChildren<MessageBar *>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible()) return bar;
    }
    return nullptr;
}

namespace {
// The text's whole advance, rounded up: a rounded-down width would make the bar elide its own text.
int messageBarTextWidth(const QString &text) {
    return int(std::ceil(QFontMetricsF(AppFonts::ui(AppFonts::Size::body)).horizontalAdvance(text)));
}
}  // namespace

QString MessageBar::shownText() const {
    const int room = width() - 48;
    if (messageBarTextWidth(text_) <= room) return text_;
    return QFontMetricsF(AppFonts::ui(AppFonts::Size::body)).elidedText(text_, Qt::ElideRight, room);
}

void MessageBar::place() {
    QWidget *window = parentWidget();
    const int barWidth = qMin(window->width() - 32, messageBarTextWidth(text_) + 48);
    const int barHeight = 48;
    setGeometry((window->width() - barWidth) / 2, window->height() - barHeight - 24, barWidth, barHeight);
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
    painter.setFont(AppFonts::ui(AppFonts::Size::body));
    painter.setPen(style.text);
    painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}
