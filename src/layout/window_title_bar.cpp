/*
 * Draws the frameless window's own caption bar and connects its mouse input and three buttons to
 * the window controller singleton. WindowTitleBar lays out the caller's leading and actions views
 * with a stretch between them and a WindowControls row at the right. It paints its fill and a
 * one-pixel bottom border from the theme. Its mouse events go to a WindowDragArea, which starts a
 * system drag once the pointer passes the drag distance and sends double clicks to the controls'
 * toggle. WindowControls keeps a maximised flag in step with controller events, and that flag
 * picks both the maximise glyph and which call the toggle makes.
 */
#include "layout/window_title_bar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "platform/window_controller.h"
#include "utils/logger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace {
const QString kWindowTitleBarTag = QStringLiteral("WindowTitleBar");

// Window operations run from input handlers: a failure is logged, never thrown into the loop.
template <class F>
void guarded(const char *what, F &&op) {
    try {
        op();
    } catch (const std::exception &e) {
        // The warning reads as the operation name, then the error text, for example "maximize
        // failed: " followed by errorText of the exception.
        Logger::w(kWindowTitleBarTag, QStringLiteral("%1 failed: %2").arg(QLatin1String(what), errorText(e)));
    }
}
}  // namespace

// ---- WindowButton ----

WindowButton::WindowButton(const QString &glyph, bool isClose, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), isClose_(isClose) {
    // The fixed size matches sizeHint, so the row layout can neither stretch nor shrink the
    // buttons.
    setFixedSize(kWidth, kHeight);
    // With no focus, a click on a window button leaves keyboard focus where it was in the content.
    setFocusPolicy(Qt::NoFocus);
    // WA_Hover makes Qt deliver the enter and leave events that set hovered_ and trigger the
    // repaint.
    setAttribute(Qt::WA_Hover);
}

void WindowButton::setGlyph(const QString &glyph) {
    glyph_ = glyph;
    update();
}

void WindowButton::setGlyphColor(const QColor &color) {
    glyphColor_ = color;
    update();
}

void WindowButton::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowButton::hideEvent(QHideEvent *event) {
    // A window hidden to the tray or minimised under the pointer gets no leave event: it comes back
    // with the pointer elsewhere, and the next enter event tells when it is over the button again.
    hovered_ = false;
    QAbstractButton::hideEvent(event);
}

void WindowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The style is fetched on every paint for the widget's current brightness, so a theme change
    // shows on the next repaint.
    const auto style = ShellPalette::WindowButtonStyle::of(AppTheme::brightnessOf(this));
    // A glyph colour that was set wins over the palette's icon colour, except on a hovered close
    // button, which always takes closeHoverIcon.
    QColor icon = glyphColor_.isValid() ? glyphColor_ : style.icon;
    if (hovered_) {
        if (isClose_) {
            painter.fillRect(rect(), style.closeHover);
            icon = style.closeHoverIcon;
        } else {
            painter.fillRect(rect(), style.hover);
        }
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppFonts::icons(style.iconSize));
    painter.setPen(icon);
    painter.drawText(rect(), Qt::AlignCenter, glyph_);
}

// ---- WindowControls ----

WindowControls::WindowControls(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WindowControls"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    minimize_ = new WindowButton(AppIcons::named(AppIcons::kMinimize), false, this);
    maximize_ = new WindowButton(AppIcons::named(AppIcons::kMaximize), false, this);
    // Close is the only button built with isClose true, so only it gets the close hover colours.
    close_ = new WindowButton(AppIcons::named(AppIcons::kClose), true, this);
    row->addWidget(minimize_);
    row->addWidget(maximize_);
    row->addWidget(close_);

    connect(minimize_, &QAbstractButton::clicked, this,
            [] { guarded("minimize", [] { WindowController::instance().minimize(); }); });
    // Maximise goes through toggleMaximized, so the call it makes depends on the tracked flag
    // rather than on a fresh query.
    connect(maximize_, &QAbstractButton::clicked, this, &WindowControls::toggleMaximized);
    connect(close_, &QAbstractButton::clicked, this,
            [] { guarded("close", [] { WindowController::instance().close(); }); });

    // The controller may call the listener after this widget is destroyed; the QPointer is null
    // then, and the lambda returns early.
    QPointer<WindowControls> self(this);
    listener_ = WindowController::instance().addListener([self](WindowEvent event) {
        if (!self) return;
        switch (event) {
            case WindowEvent::maximize:
                self->setMaximized(true);
                break;
            case WindowEvent::unmaximize:
                self->setMaximized(false);
                break;
            // A restore event does not say which state the window returns to, so the state is
            // asked for.
            case WindowEvent::restore:
                self->checkMaximized();
                break;
            default:
                break;  // focus, blur, move, resize, minimize, close: nothing
        }
    });
    // Events only report changes, so the starting glyph comes from the window's state at
    // construction.
    checkMaximized();
}

WindowControls::~WindowControls() {
    WindowController::instance().removeListener(listener_);
}

void WindowControls::setGlyphColor(const QColor &color) {
    for (WindowButton *button : {minimize_, maximize_, close_}) button->setGlyphColor(color);
}

void WindowControls::checkMaximized() {
    bool maximized = false;
    try {
        maximized = WindowController::instance().isMaximized();
    } catch (const std::exception &e) {
        Logger::w(kWindowTitleBarTag, QStringLiteral("isMaximized failed: ") + errorText(e));
        // When the query throws, the flag and the glyph keep their previous values.
        return;
    }
    setMaximized(maximized);
}

void WindowControls::setMaximized(bool maximized) {
    maximized_ = maximized;
    // Only the maximise button changes: it shows the restore glyph while the window is maximised.
    maximize_->setGlyph(AppIcons::named(maximized ? AppIcons::kRestore : AppIcons::kMaximize));
}

void WindowControls::toggleMaximized() {
    // The flag and glyph are not changed here; they follow once the controller reports maximize or
    // unmaximize.
    if (maximized_)
        guarded("unmaximize", [] { WindowController::instance().unmaximize(); });
    else
        guarded("maximize", [] { WindowController::instance().maximize(); });
}

// ---- WindowDragArea ----

bool WindowDragArea::press(QMouseEvent *event) {
    // Returning false lets the bar hand non-left presses to QWidget's default handling.
    if (event->button() != Qt::LeftButton) return false;
    pressed_ = true;
    dragging_ = false;
    pressPos_ = event->position().toPoint();
    event->accept();
    return true;
}

void WindowDragArea::move(QMouseEvent *event) {
    // Each press starts at most one system drag: after it begins, further moves are ignored until
    // release.
    if (!pressed_ || dragging_) return;
    // With a start drag distance of 10, a move of 4 right and 5 down gives a Manhattan length of 9
    // and is still a click; 6 and 5 gives 11 and starts the drag.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    guarded("startDragging", [] { WindowController::instance().startDragging(); });
}

void WindowDragArea::release() {
    pressed_ = false;
    dragging_ = false;
}

bool WindowDragArea::doubleClick(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return false;
    // Clearing pressed_ keeps a move after the double click from starting a drag.
    pressed_ = false;
    if (controls_) controls_->toggleMaximized();
    event->accept();
    return true;
}

// ---- WindowTitleBar ----

WindowTitleBar::WindowTitleBar(QWidget *leading, QWidget *actions, QWidget *parent)
    : QWidget(parent), controls_(new WindowControls(this)), drag_(controls_) {
    // drag_ gets controls_ in the initializer list; this works because controls_ is declared first
    // and so is built first.
    setObjectName(QStringLiteral("WindowTitleBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the child widgets off the row painted at height() - 1.
    row->setContentsMargins(0, 0, 0, 1);  // the bottom border
    row->setSpacing(0);
    // Leading and actions may be null; each is then simply left out of the row.
    if (leading) row->addWidget(leading);
    row->addStretch(1);
    if (actions) row->addWidget(actions, 0, Qt::AlignVCenter);
    row->addWidget(controls_);
}

void WindowTitleBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const auto style = ShellPalette::TitleBarStyle::of(AppTheme::brightnessOf(this));
    painter.fillRect(rect(), style.fill);
    painter.fillRect(QRect(0, height() - 1, width(), 1), style.bottomBorder);
}

void WindowTitleBar::mousePressEvent(QMouseEvent *event) {
    if (!drag_.press(event)) QWidget::mousePressEvent(event);
}

void WindowTitleBar::mouseMoveEvent(QMouseEvent *event) {
    drag_.move(event);
}

void WindowTitleBar::mouseReleaseEvent(QMouseEvent *event) {
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

void WindowTitleBar::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!drag_.doubleClick(event)) QWidget::mouseDoubleClickEvent(event);
}
