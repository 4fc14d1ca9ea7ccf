/*
 * Draws, lays out and chooses the home shell's frames and their small widgets. AdaptiveScaffold
 * keeps the state, the page stack, the sidebar and the overlay pages; on each resize choose()
 * builds a DesktopScaffold or a MobileScaffold for the width, once the old frame has handed the
 * shared views back. setState then passes the frame only the areas of the state that changed. The
 * mobile frame stacks an app bar, a wave strip, a gradient body holding the page stack and the
 * overlays, and a bottom navigation whose buttons report a tab through actions_.nav.
 */
#include "layout/scaffolds.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "layout/window_title_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <utility>

namespace {

// Reads the brightness the theme gives this widget; the frames use it to pick the background and
// wave colours.
bool scaffoldsIsDark(const QWidget *w) {
    return AppTheme::brightnessOf(w) == Brightness::dark;
}

// The narrow app bar's logo: the brand image cropped into a rounded 28 px box; a sparkle on a
// faint box when the image cannot be loaded.
class BrandImage : public QWidget {
public:
    // The image is loaded once, from the resource path; a failed load leaves a null pixmap, which
    // paintEvent checks on every paint.
    explicit BrandImage(QWidget *parent) : QWidget(parent), image_(QStringLiteral(":/images/tp.png")) {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // Radius 7 on the 28 px box; the clip shapes both the image and the fallback fill.
        clip.addRoundedRect(QRectF(rect()), 7, 7);
        painter.setClipPath(clip);
        if (image_.isNull()) {
            const auto style = ShellPalette::AppBarStyle::of(AppTheme::brightnessOf(this));
            painter.fillRect(rect(), style.logoFallback);
            // The glyph lies inside the box, so only the fill needs the rounded clip.
            painter.setClipping(false);
            painter.setFont(AppFonts::icons(16));
            painter.setPen(style.content);
            painter.drawText(rect(), Qt::AlignCenter, AppIcons::named(0xe65f));  // auto_awesome
            return;
        }
        // KeepAspectRatioByExpanding covers the whole box and lets the longer side overflow;
        // centring puts half the overflow past each edge, where the clip cuts it. Example: a 56x40
        // image scales to 39x28, and x = (28 - 39) / 2 = -5.
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height());
        painter.drawPixmap(target, image_);
    }

private:
    QPixmap image_;
};

// The narrow app bar: its fill, the title or brand at the left, the bell and the window controls at
// the right. On a desktop the narrow window is still frameless, so the bar is its caption too.
class AppBar : public QWidget {
public:
    // drag_ is built from controls_, so controls_ has to stay declared before drag_; the members
    // are initialised in declaration order, not in the order of this list.
    explicit AppBar(QWidget *parent) : QWidget(parent), controls_(new WindowControls(this)), drag_(controls_) {
        setFixedHeight(56);
    }
    WindowControls *controls() const { return controls_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), ShellPalette::AppBarStyle::of(AppTheme::brightnessOf(this)).fill);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // A press the drag area does not take goes on to QWidget's own handling.
        if (!drag_.press(event)) QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override { drag_.move(event); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The drag area always hears the release, so a drag cannot stay active after the button
        // comes up.
        drag_.release();
        QWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        // A double click the drag area does not take goes on to QWidget.
        if (!drag_.doubleClick(event)) QWidget::mouseDoubleClickEvent(event);
    }

private:
    WindowControls *controls_;
    WindowDragArea drag_;
};

// The 24 px strip under the app bar with its gradient; the wave lies over its lower edge.
class WaveStrip : public QWidget {
public:
    explicit WaveStrip(QWidget *parent) : QWidget(parent) { setFixedHeight(MobileScaffold::kStripHeight); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const auto style = ShellPalette::AppBarStyle::of(AppTheme::brightnessOf(this));
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, style.stripTop);
        gradient.setColorAt(1, style.stripBottom);
        painter.fillRect(rect(), gradient);
    }
    void resizeEvent(QResizeEvent *) override {
        // The wave reaches 1 px below the strip's lower edge, into the body.
        if (auto *wave = findChild<NavBarWave *>())
            wave->setGeometry(0, height() - MobileScaffold::kWaveHeight + 1, width(), MobileScaffold::kWaveHeight);
    }
};

// The body of a frame: the background gradient behind the page stack.
class GradientBody : public QWidget {
public:
    explicit GradientBody(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const auto background = ShellPalette::FrameBackground::of(AppTheme::brightnessOf(this));
        // The gradient runs over the body's own height, so it stretches with the body and not with
        // the whole frame.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, background.top);
        gradient.setColorAt(1, background.bottom);
        painter.fillRect(rect(), gradient);
    }
};

// One item of the bottom navigation: icon over label.
class ScaffoldsNavButton : public QAbstractButton {
public:
    ScaffoldsNavButton(const NavItem &item, QWidget *parent) : QAbstractButton(parent), item_(item) {
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setMinimumHeight(56);
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    bool isSelected() const { return selected_; }
    // Only a hint: each button takes stretch 1 in the bottom row, so the buttons share its width
    // equally.
    QSize sizeHint() const override { return {64, 56}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const auto style = ShellPalette::NavItemStyle::of(AppTheme::brightnessOf(this));
        // The selected state picks three things: the colour, the filled glyph and a semi-bold
        // label.
        const QColor colour = selected_ ? style.selected : style.unselected;
        painter.setPen(colour);
        painter.setFont(AppFonts::icons(MobileScaffold::kNavIconSize));
        // The icon sits in the band y 7 to 33 and the label in y 34 to 50, both inside the 56 px
        // minimum height.
        painter.drawText(QRect(0, 7, width(), 26), Qt::AlignCenter, selected_ ? item_.activeIcon : item_.icon);
        painter.setFont(AppFonts::ui(11, selected_ ? AppFonts::kSemiBold : AppFonts::kRegular));
        painter.drawText(QRect(0, 34, width(), 16), Qt::AlignCenter, item_.label);
    }

private:
    NavItem item_;
    bool selected_ = false;
};

// The bottom bar's surface with its top border.
class BottomBar : public QWidget {
public:
    explicit BottomBar(QWidget *parent) : QWidget(parent) { setFixedHeight(60); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const AppTheme &theme = AppTheme::of(this);
        // The surface fill first, then a 1 px outline line along the top edge over it.
        painter.fillRect(rect(), AppColors::surface(this));
        painter.fillRect(QRect(0, 0, width(), 1), theme.outlineVariant);
    }
};

}  // namespace

// ---- CollapseToggleBtn ----

CollapseToggleBtn::CollapseToggleBtn(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CollapseToggleBtn"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // With hover on, enterEvent and leaveEvent keep hovered_ current, and hovered_ picks the fill
    // colour.
    setAttribute(Qt::WA_Hover);
}

void CollapseToggleBtn::setCollapsed(bool collapsed) {
    // Only the chevron depends on this flag; where the button sits is DesktopScaffold's job.
    collapsed_ = collapsed;
    update();
}

void CollapseToggleBtn::enterEvent(QEnterEvent *event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CollapseToggleBtn::leaveEvent(QEvent *event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CollapseToggleBtn::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = AppTheme::of(this);
    // Square on the left, rounded on the right; the shadow falls 1 px to the right.
    const auto shape = [](const QRectF &r) {
        QPainterPath path;
        const qreal rad = kRadius;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - rad, r.top());
        path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
        path.lineTo(r.right(), r.bottom() - rad);
        path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        return path;
    };
    // Half a pixel is trimmed at the top and bottom so the 0.5 px border is not cut off, and 2 px
    // on the right leaves room for the shadow shifted 1 px.
    const QRectF box = QRectF(rect()).adjusted(0, 0.5, -2, -0.5);
    // The shadow is filled first and the face over it, so only the shadow's 1 px right rim shows.
    painter.fillPath(shape(box.translated(1, 0)), ShellPalette::CollapseToggleStyle::of(theme.brightness).shadow);
    painter.fillPath(shape(box), hovered_ ? theme.surfaceContainerHighest : theme.surfaceContainerHigh);
    QColor border = theme.outlineVariant;
    // The border takes half the alpha of the theme's outline colour.
    border.setAlphaF(border.alphaF() * 0.5);
    painter.setPen(QPen(border, 0.5));
    // The edge repeats the shape but stays open, so no border line is drawn along the left side.
    QPainterPath edge;
    edge.moveTo(box.left(), box.top());
    edge.lineTo(box.right() - kRadius, box.top());
    edge.arcTo(QRectF(box.right() - 2 * kRadius, box.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    edge.lineTo(box.right(), box.bottom() - kRadius);
    edge.arcTo(QRectF(box.right() - 2 * kRadius, box.bottom() - 2 * kRadius, 2 * kRadius, 2 * kRadius), 0, -90);
    edge.lineTo(box.left(), box.bottom());
    painter.drawPath(edge);
    painter.setFont(AppFonts::icons(14));
    painter.setPen(AppColors::textSecondary(this));
    painter.drawText(box, Qt::AlignCenter, AppIcons::named(collapsed_ ? 0xe5cc : 0xe5cb));  // chevron right / left
}

// ---- NotificationBell ----

NotificationBell::NotificationBell(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("NotificationBell"));
    // The widget is kMarginRight wider than the icon square; painting uses only the kSize square,
    // which leaves empty space to the right of the bell.
    setFixedSize(kSize + kMarginRight, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void NotificationBell::setCount(int count) {
    // An unchanged count causes no repaint.
    if (count_ == count) return;
    count_ = count;
    update();
}

QString NotificationBell::badgeText(int count) {
    // A count of zero or less gives no badge; 100 and above read 99+. Examples: 7 gives 7, 100
    // gives 99+.
    if (count <= 0) return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QRect NotificationBell::badgeRect() const {
    const QString text = badgeText(count_);
    if (text.isEmpty()) return {};
    const QFontMetrics fm(AppFonts::ui(10, AppFonts::kBold));
    // The width is the text plus 4 px on each side, and never less than kBadgeMin, which is also
    // the height, so a one-digit count gives a circle. The badge sits kBadgeInset in from the top
    // right corner of the icon square.
    const int badgeWidth = qMax(kBadgeMin, fm.horizontalAdvance(text) + 2 * 4);
    return QRect(kSize - kBadgeInset - badgeWidth, kBadgeInset, badgeWidth, kBadgeMin);
}

void NotificationBell::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Brightness brightness = AppTheme::brightnessOf(this);
    painter.setFont(AppFonts::icons(kIconSize));
    painter.setPen(ShellPalette::AppBarStyle::of(brightness).content);
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, AppIcons::named(0xe7f5));  // notifications_none
    const QString text = badgeText(count_);
    if (text.isEmpty()) return;
    const auto badgeStyle = ShellPalette::BadgeStyle::of(brightness);
    const QRect badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeStyle.fill);
    // A corner radius of half the height gives round ends.
    painter.drawRoundedRect(badge, kBadgeMin / 2.0, kBadgeMin / 2.0);
    painter.setPen(badgeStyle.text);
    painter.setFont(AppFonts::ui(10, AppFonts::kBold));
    painter.drawText(badge, Qt::AlignCenter, text);
}

// ---- NavBarWave ----

NavBarWave::NavBarWave(QWidget *parent) : QWidget(parent) {
    // Mouse events pass through the wave to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(MobileScaffold::kWaveHeight);
}

void NavBarWave::setColor(const QColor &color) {
    if (color == color_) return;  // repaint only for a new colour
    color_ = color;
    update();
}

// Within a w by h box, the path rises at the left to 0.6h, curves toward the top edge and back
// down to 0.6h at mid width, then toward the bottom edge and back up, and closes along the bottom.
// Example w 100, h 20: the edges sit at y 12, the hump peaks at y 6 near x 25 and the dip reaches
// y 16 near x 75.
QPainterPath NavBarWave::path(qreal w, qreal h) {
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, 0.6 * h);
    path.quadTo(0.25 * w, 0, 0.5 * w, 0.6 * h);
    path.quadTo(0.75 * w, h, w, 0.6 * h);
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

void NavBarWave::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(width(), height()), color_);
}

// ---- ScaffoldFrame ----

ScaffoldFrame::ScaffoldFrame(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages,
                             QWidget *parent)
    : QWidget(parent), parts_(parts), actions_(actions), pages_(pages) {}

// Each area is applied in turn, overlays last. These are the same apply methods that setState
// calls one by one for only the areas that changed.
void ScaffoldFrame::apply(const ScaffoldState &state) {
    applyPage(state.currentPage);
    applyUnreadCount(state.unreadCount);
    applySidebarCollapsed(state.sidebarCollapsed);
    applyOverlays(state);
}

void ScaffoldFrame::applyOverlays(const ScaffoldState &state) {
    // overlays_ is created in the subclass constructors, so this cannot run before one of them has
    // built the layer.
    overlays_->apply(state);
}

QColor ScaffoldFrame::backgroundTop(bool dark) {
    return ShellPalette::FrameBackground::of(dark ? Brightness::dark : Brightness::light).top;
}
QColor ScaffoldFrame::backgroundBottom(bool dark) {
    return ShellPalette::FrameBackground::of(dark ? Brightness::dark : Brightness::light).bottom;
}

void ScaffoldFrame::paintBackground(QPainter &p, const QRect &area) {
    QLinearGradient gradient(0, area.top(), 0, area.bottom());
    // Brightness is read at paint time, so a theme switch shows on the next paint.
    gradient.setColorAt(0, backgroundTop(scaffoldsIsDark(this)));
    gradient.setColorAt(1, backgroundBottom(scaffoldsIsDark(this)));
    p.fillRect(area, gradient);
}

void ScaffoldFrame::releaseShared(QWidget *keeper) {
    // The pages go back first; the page stack is then hidden and moved to keeper, so it outlives
    // the deletion of this frame.
    overlays_->release(keeper);
    if (parts_.pageStack) {
        parts_.pageStack->hide();
        parts_.pageStack->setParent(keeper);
    }
}

// ---- DesktopScaffold ----

DesktopScaffold::DesktopScaffold(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages,
                                 QWidget *parent)
    : ScaffoldFrame(parts, actions, pages, parent) {
    setObjectName(QStringLiteral("DesktopScaffold"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The title-bar actions are made anew for each desktop frame and parented here, so they go
    // with the frame; the sidebar and the page stack are the shell's and are only placed.
    QWidget *trailing = parts_.titleBarActions ? parts_.titleBarActions(this) : nullptr;
    titleBar_ = new WindowTitleBar(new BrandMark(this), trailing, this);
    col->addWidget(titleBar_);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The layout makes the shell's widgets children of this frame; show is needed because they
    // were hidden while they waited under the shell.
    if (parts_.sidebar) {
        row->addWidget(parts_.sidebar);
        parts_.sidebar->show();
    }
    if (parts_.pageStack) {
        // Stretch 1 gives the page stack all the width the sidebar leaves.
        row->addWidget(parts_.pageStack, 1);
        parts_.pageStack->show();
    }
    col->addLayout(row, 1);
    toggle_ = new CollapseToggleBtn(this);
    // A click only reports to actions_; the new collapsed flag comes back through
    // applySidebarCollapsed.
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        if (actions_.toggleSidebar) actions_.toggleSidebar();
    });
    // The layer is built after the title bar, the row and the toggle. placeToggle then raises the
    // toggle and restacks the layer, which leaves the overlays above the toggle.
    overlays_ = new OverlayLayer(this, parts_, actions_, pages_, false);
    placeToggle();
}

void DesktopScaffold::releaseShared(QWidget *keeper) {
    // The sidebar goes back hidden to keeper before the base hands back the overlay pages and the
    // page stack.
    if (parts_.sidebar) {
        parts_.sidebar->hide();
        parts_.sidebar->setParent(keeper);
    }
    ScaffoldFrame::releaseShared(keeper);
}

void DesktopScaffold::applySidebarCollapsed(bool collapsed) {
    sidebarCollapsed_ = collapsed;
    toggle_->setCollapsed(collapsed);
    placeToggle();
}

void DesktopScaffold::placeToggle() {
    // The toggle's x follows the sidebar state; raising it and then restacking the overlays keeps
    // it above the sidebar and the page stack but below every overlay.
    toggle_->move(sidebarCollapsed_ ? CollapseToggleBtn::kLeftCollapsed : CollapseToggleBtn::kLeftOpen,
                  CollapseToggleBtn::kTop);
    toggle_->raise();
    overlays_->restack();
}

void DesktopScaffold::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintBackground(painter, rect());
}

void DesktopScaffold::resizeEvent(QResizeEvent *event) {
    // The toggle is placed and the stack reordered again on every resize.
    ScaffoldFrame::resizeEvent(event);
    placeToggle();
}

// ---- MobileScaffold ----

PageKey MobileScaffold::shownTab(PageKey page) {
    // The chat page has no bottom-navigation item, so it shows as the history tab: that item is
    // selected and the brand is shown.
    return page == PageKey::chat ? PageKey::history : page;
}

QString MobileScaffold::pageTitle(PageKey page) {
    // History, and chat mapped onto it, fall to the default: an empty title, which applyPage hides
    // so the brand shows instead.
    switch (page) {
        case PageKey::scenario:
            return QStringLiteral("智能体");
        case PageKey::tasks:
            return QStringLiteral("自动化");
        case PageKey::watchlist:
            return QStringLiteral("我的自选");
        case PageKey::account:
            return QStringLiteral("我的");
        default:
            return {};
    }
}

MobileScaffold::MobileScaffold(const ScaffoldParts &parts, const ScaffoldActions &actions, OverlayPages *pages,
                               QWidget *parent)
    : ScaffoldFrame(parts, actions, pages, parent) {
    setObjectName(QStringLiteral("MobileScaffold"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new AppBar(this);
    appBar_ = bar;
    auto *barRow = new QHBoxLayout(bar);
    // 16 px of margin on the left only, so the window controls reach the right edge.
    barRow->setContentsMargins(16, 0, 0, 0);
    barRow->setSpacing(0);
    brand_ = new QWidget(bar);
    auto *brandRow = new QHBoxLayout(brand_);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(10);
    brandRow->addWidget(new BrandImage(brand_));
    auto *brandText = new QVBoxLayout();
    brandText->setSpacing(1);
    // The app bar is blue in both themes, so what lies on it keeps one colour.
    const auto barStyle = ShellPalette::AppBarStyle::of(Brightness::light);
    auto *name = new StyledText(QStringLiteral("澜策®"), AppFonts::ui(15, AppFonts::kBold),
                                fixedColor(barStyle.content), brand_);
    name->setLetterSpacing(1.0);
    auto *slogan =
        new StyledText(QStringLiteral("专业投研智能体"), AppFonts::ui(10), fixedColor(barStyle.contentMuted), brand_);
    slogan->setLetterSpacing(0.5);
    brandText->addWidget(name);
    brandText->addWidget(slogan);
    brandRow->addLayout(brandText);
    barRow->addWidget(brand_);
    // The title and the brand share the left side of the bar; applyPage shows exactly one of them.
    title_ = new StyledText(QString(), AppFonts::ui(17, AppFonts::kSemiBold), fixedColor(barStyle.content), bar);
    barRow->addWidget(title_);
    barRow->addStretch(1);
    bell_ = new NotificationBell(bar);
    // The bell only reports the click; the panel's shown flag comes back in the state.
    connect(bell_, &QAbstractButton::clicked, this, [this] {
        if (actions_.toggleNotifPanel) actions_.toggleNotifPanel();
    });
    barRow->addWidget(bell_);
    barRow->addSpacing(4);
    // The window controls take the same fixed content colour as the rest of the bar.
    bar->controls()->setGlyphColor(barStyle.content);
    barRow->addWidget(bar->controls());
    col->addWidget(bar);

    auto *strip = new WaveStrip(this);
    // The wave is a child of the strip, so WaveStrip::resizeEvent can find it and place it on
    // every resize.
    wave_ = new NavBarWave(strip);
    col->addWidget(strip);

    body_ = new GradientBody(this);
    auto *bodyCol = new QVBoxLayout(body_);
    bodyCol->setContentsMargins(0, 0, 0, 0);
    // The page stack lies on the gradient body, so the gradient shows behind its pages.
    if (parts_.pageStack) {
        bodyCol->addWidget(parts_.pageStack);
        parts_.pageStack->show();
    }
    col->addWidget(body_, 1);

    auto *bottom = new BottomBar(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 1, 0, 0);
    bottomRow->setSpacing(0);
    const QList<NavItem> &items = HomeNavItems::items();
    // One button per item, in list order, so an index into navButtons_ matches
    // HomeNavItems::indexOf.
    for (const NavItem &item : items) {
        auto *button = new ScaffoldsNavButton(item, bottom);
        const PageKey page = item.page;
        // The page is copied into the lambda, so each button reports its own tab.
        connect(button, &QAbstractButton::clicked, this, [this, page] {
            if (actions_.nav) actions_.nav(page);
        });
        bottomRow->addWidget(button, 1);
        navButtons_ << button;
    }
    col->addWidget(bottom);

    // The layer's host is the body in narrow mode, so the app bar, the strip and the bottom bar
    // are not under it.
    overlays_ = new OverlayLayer(body_, parts_, actions_, pages_, true);
    // The overlays wait for the shell's state: the pages they hold are not this frame's to reset.
    applyPage(ScaffoldState().currentPage);
}

bool MobileScaffold::showsBrand() const {
    // isVisibleTo(this) ignores whether the frame itself is shown, so this reads the brand's own
    // flag even while the frame is hidden.
    return brand_->isVisibleTo(this);
}

QString MobileScaffold::titleText() const {
    // title_ was built as a StyledText, which makes this cast hold.
    return static_cast<StyledText *>(title_)->text();
}

void MobileScaffold::applyPage(PageKey page) {
    const PageKey shown = shownTab(page);
    // The brand shows only on the history tab, which chat also maps to.
    brand_->setVisible(shown == PageKey::history);
    const QString title = pageTitle(shown);
    static_cast<StyledText *>(title_)->setText(title);
    title_->setVisible(!title.isEmpty());
    // -1 when the shown tab has no item, which leaves every button unselected.
    selected_ = HomeNavItems::indexOf(shown);
    for (int index = 0; index < navButtons_.size(); ++index)
        static_cast<ScaffoldsNavButton *>(navButtons_[index])->setSelected(index == selected_);
    // The wave takes the colour of the page under it.
    wave_->setColor(backgroundTop(scaffoldsIsDark(this)));
}

WindowControls *MobileScaffold::windowControls() const {
    return static_cast<AppBar *>(appBar_)->controls();
}

void MobileScaffold::changeEvent(QEvent *event) {
    // The base handling runs first, then the wave is repainted in the new page colour.
    ScaffoldFrame::changeEvent(event);
    // A theme switch changes the page colour under the wave.
    if (event->type() == QEvent::PaletteChange) wave_->setColor(backgroundTop(scaffoldsIsDark(this)));
}

void MobileScaffold::applyUnreadCount(int count) {
    // The bell skips its repaint when the count is unchanged.
    bell_->setCount(count);
}

void MobileScaffold::releaseShared(QWidget *keeper) {
    // Nothing of its own to hand back: the app bar, the strip and the bottom bar belong to this
    // frame and are deleted with it.
    ScaffoldFrame::releaseShared(keeper);
}

// ---- AdaptiveScaffold ----

AdaptiveScaffold::AdaptiveScaffold(ScaffoldParts parts, ScaffoldActions actions, QWidget *parent)
    : QWidget(parent), parts_(std::move(parts)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("AdaptiveScaffold"));
    // The shell's views wait here, hidden, until a frame takes them.
    for (QWidget *widget : {parts_.pageStack, parts_.sidebar}) {
        if (widget) {
            // As children of the shell they survive the deletion of frames; a null part is
            // skipped.
            widget->setParent(this);
            widget->hide();
        }
    }
}

void AdaptiveScaffold::setState(const ScaffoldState &state) {
    // std::exchange stores the new state and keeps the old one for comparison. The state is stored
    // even before a frame exists, so the first frame's apply receives it.
    const ScaffoldState previous = std::exchange(state_, state);
    if (!frame_) return;
    // Only the areas that changed reach the frame. The overlays are applied again when the flags,
    // the panel flag or the account-centre tab differ.
    if (state.currentPage != previous.currentPage) frame_->applyPage(state.currentPage);
    if (state.unreadCount != previous.unreadCount) frame_->applyUnreadCount(state.unreadCount);
    if (state.sidebarCollapsed != previous.sidebarCollapsed) frame_->applySidebarCollapsed(state.sidebarCollapsed);
    if (state.overlays != previous.overlays || state.notifPanelShown != previous.notifPanelShown ||
        state.accountCenterTab != previous.accountCenterTab)
        frame_->applyOverlays(state);
}

void AdaptiveScaffold::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // choose runs first so a new frame is built before the geometry is set; when the frame is
    // kept, setGeometry resizes it.
    choose();
    if (frame_) frame_->setGeometry(rect());
}

void AdaptiveScaffold::choose() {
    const bool desktop = isDesktopWidth(width());
    // When the current frame already matches the width, the method returns and the frame stays, so
    // resizing within one width class rebuilds nothing.
    if (frame_ && (qobject_cast<DesktopScaffold *>(frame_) != nullptr) == desktop) return;
    // Moving the views between frames takes the keyboard focus from them: what had it gets it back.
    QPointer<QWidget> focus = window()->focusWidget();
    // Focus held outside the shell is left alone.
    if (!isAncestorOf(focus)) focus = nullptr;
    // The overlay pages are created once, when the first frame is chosen, and every later frame
    // shares them.
    if (!pages_) pages_ = new OverlayPages(parts_, actions_, this, state_.accountCenterTab);
    if (frame_) {
        // The old frame hands the shared views back to this shell before it is hidden; deleteLater
        // defers the deletion until control returns to the event loop.
        frame_->releaseShared(this);
        frame_->hide();
        frame_->deleteLater();
        frame_ = nullptr;
    }
    if (desktop)
        frame_ = new DesktopScaffold(parts_, actions_, pages_, this);
    else
        frame_ = new MobileScaffold(parts_, actions_, pages_, this);
    frame_->setGeometry(rect());
    // A new frame starts with nothing, so it receives the whole stored state and not only what
    // changed.
    frame_->apply(state_);
    frame_->show();
    // Focus is restored only if the widget still exists, is visible and lost its focus during the
    // move.
    if (focus && focus->isVisible() && !focus->hasFocus()) focus->setFocus(Qt::OtherFocusReason);
    // Tells listeners that a different frame is now shown.
    Q_EMIT frameChanged();
}
