// The narrow frame: the app bar (the brand or the page's title, the bell, the window controls) over
// its wave strip, the body with the shell's page stack and the overlay layer over it, and the
// bottom navigation with the unread badge; the shared views pass on to the next frame.

#include "layout/mobile_scaffold.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/shell_palette.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "layout/window_title_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The narrow app bar's logo: the brand image cropped into a rounded 28 px box; a sparkle on a
// faint box when the image cannot be loaded.
class BrandImage : public QWidget {
public:
    explicit BrandImage(QWidget *parent) : QWidget(parent), image_(BrandLogo::image()) {
        const int side = ShellPalette::AppBarStyle::of(Brightness::light).logoSize;  // the sizes: one for both
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto style = ShellPalette::AppBarStyle::of(AppTheme::brightnessOf(this));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), style.logoRadius, style.logoRadius);
        painter.setClipPath(clip);
        if (image_.isNull()) {
            painter.fillRect(rect(), style.logoFallback);
            painter.setClipping(false);
            painter.setFont(AppFonts::icons(style.logoIconSize));
            painter.setPen(style.content);
            painter.drawText(rect(), Qt::AlignCenter, AppIcons::named(0xe65f));  // auto_awesome
            return;
        }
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
        if (!drag_.press(event)) QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override { drag_.move(event); }
    void mouseReleaseEvent(QMouseEvent *event) override {
        drag_.release();
        QWidget::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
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
    QSize sizeHint() const override { return {64, 56}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const auto style = ShellPalette::NavItemStyle::of(AppTheme::brightnessOf(this));
        const QColor colour = selected_ ? style.selected : style.unselected;
        painter.setPen(colour);
        painter.setFont(AppFonts::icons(style.iconSize));
        painter.drawText(QRect(0, style.iconTop, width(), style.iconHeight), Qt::AlignCenter,
                         selected_ ? item_.activeIcon : item_.icon);
        painter.setFont(AppFonts::ui(style.labelSize, selected_ ? style.selectedWeight : style.labelWeight));
        painter.drawText(QRect(0, style.labelTop, width(), style.labelHeight), Qt::AlignCenter, item_.label);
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
        painter.fillRect(rect(), AppColors::surface(this));
        painter.fillRect(QRect(0, 0, width(), 1), theme.outlineVariant);
    }
};

}  // namespace

// ---- MobileScaffold ----

PageKey MobileScaffold::shownTab(PageKey page) {
    return page == PageKey::chat ? PageKey::history : page;
}

QString MobileScaffold::pageTitle(PageKey page) {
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

MobileScaffold::MobileScaffold(const ScaffoldParts &parts, OverlayPages *pages, QWidget *parent)
    : ScaffoldFrame(parts, pages, parent) {
    setObjectName(QStringLiteral("MobileScaffold"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());
    auto *strip = new WaveStrip(this);
    wave_ = new NavBarWave(strip);
    col->addWidget(strip);
    col->addWidget(buildBody(), 1);
    col->addWidget(buildBottomBar());

    mountOverlays(body_, true);
    // The overlays wait for the shell's state: the pages they hold are not this frame's to reset.
    applyPage(ScaffoldState().currentPage);
}

// The brand or the page's title, the bell and the window controls.
QWidget *MobileScaffold::buildAppBar() {
    auto *bar = new AppBar(this);
    appBar_ = bar;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 0, 0);
    barRow->setSpacing(0);
    // The app bar is blue in both themes, so what lies on it keeps one colour.
    const auto barStyle = ShellPalette::AppBarStyle::of(Brightness::light);
    barRow->addWidget(buildBrand(bar));
    title_ = new StyledText(QString(), AppFonts::ui(barStyle.titleSize, barStyle.titleWeight),
                            fixedColor(barStyle.content), bar);
    barRow->addWidget(title_);
    barRow->addStretch(1);
    bell_ = new NotificationBell(bar);
    connect(bell_, &QAbstractButton::clicked, this, &ScaffoldFrame::notifPanelToggleRequested);
    barRow->addWidget(bell_);
    barRow->addSpacing(4);
    bar->controls()->setGlyphColor(barStyle.content);
    barRow->addWidget(bar->controls());
    return bar;
}

// The logo with the name and the slogan.
QWidget *MobileScaffold::buildBrand(QWidget *bar) {
    const auto barStyle = ShellPalette::AppBarStyle::of(Brightness::light);
    brand_ = new QWidget(bar);
    auto *brandRow = new QHBoxLayout(brand_);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(10);
    brandRow->addWidget(new BrandImage(brand_));
    auto *brandText = new QVBoxLayout();
    brandText->setSpacing(1);
    auto *name = new StyledText(QStringLiteral("澜策®"), AppFonts::ui(AppFonts::Size::emphasis, AppFonts::kBold),
                                fixedColor(barStyle.content), brand_);
    name->setLetterSpacing(1.0);
    auto *slogan = new StyledText(QStringLiteral("专业投研智能体"), AppFonts::ui(AppFonts::Size::micro),
                                  fixedColor(barStyle.contentMuted), brand_);
    slogan->setLetterSpacing(0.5);
    brandText->addWidget(name);
    brandText->addWidget(slogan);
    brandRow->addLayout(brandText);
    return brand_;
}

// The shell's page stack on the gradient.
QWidget *MobileScaffold::buildBody() {
    body_ = new GradientBody(this);
    auto *bodyCol = new QVBoxLayout(body_);
    bodyCol->setContentsMargins(0, 0, 0, 0);
    if (parts_.pageStack) {
        bodyCol->addWidget(parts_.pageStack);
        parts_.pageStack->show();
    }
    return body_;
}

// One navigation button a tab.
QWidget *MobileScaffold::buildBottomBar() {
    auto *bottom = new BottomBar(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(0, 1, 0, 0);
    bottomRow->setSpacing(0);
    const QList<NavItem> &items = HomeNavItems::items();
    for (const NavItem &item : items) {
        auto *button = new ScaffoldsNavButton(item, bottom);
        const PageKey page = item.page;
        connect(button, &QAbstractButton::clicked, this, [this, page] { Q_EMIT navRequested(page); });
        bottomRow->addWidget(button, 1);
        navButtons_ << button;
    }
    return bottom;
}

bool MobileScaffold::showsBrand() const {
    return brand_->isVisibleTo(this);
}

QString MobileScaffold::titleText() const {
    return static_cast<StyledText *>(title_)->text();
}

void MobileScaffold::applyPage(PageKey page) {
    const PageKey shown = shownTab(page);
    brand_->setVisible(shown == PageKey::history);
    const QString title = pageTitle(shown);
    static_cast<StyledText *>(title_)->setText(title);
    title_->setVisible(!title.isEmpty());
    selected_ = HomeNavItems::indexOf(shown);
    for (int index = 0; index < navButtons_.size(); ++index)
        static_cast<ScaffoldsNavButton *>(navButtons_[index])->setSelected(index == selected_);
    // The wave takes the colour of the page under it.
    wave_->setColor(backgroundTop(isDark()));
}

WindowControls *MobileScaffold::windowControls() const {
    return static_cast<AppBar *>(appBar_)->controls();
}

void MobileScaffold::changeEvent(QEvent *event) {
    ScaffoldFrame::changeEvent(event);
    // A theme switch changes the page colour under the wave.
    if (event->type() == QEvent::PaletteChange) wave_->setColor(backgroundTop(isDark()));
}

void MobileScaffold::applyUnreadCount(int count) {
    bell_->setCount(count);
}

void MobileScaffold::releaseShared(QWidget *keeper) {
    ScaffoldFrame::releaseShared(keeper);
}
