/*
 * Draws the splash page and moves on when the controller decides. The page paints the gradient and
 * particles through paintBackdrop and repaints on every step of the 20 s drift animation. An
 * IntroCover over it paints the same backdrop plus a grabbed picture of the content, faded and
 * scaled by logoFrameAt while the 1200 ms logo animation runs, and hides when that ends. The
 * content is built only after the first paint, and the glow pulse starts right after, because the
 * pulse drives glow_, which buildContent creates. The controller's goLogin and goMain go through
 * leaveFor, which replaces the route only while the splash is on top.
 */
#include "features/splash/splash_page.h"

#include "app/router/app_router.h"
#include "data/config/operator_info.h"
#include "data/network/dio_client.h"
#include "data/providers/user_notifier.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/auth_palette.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "features/splash/splash_controller.h"
#include "utils/async.h"
#include "utils/logger.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>
#include <functional>

namespace {

// Maps a percentage to an alpha of the light style's content colour. For example, 65 gives
// qRound(165.75) = 166.
QColor white(int percent) {
    return AuthPalette::withAlpha(AuthPalette::SplashStyle::of(Brightness::light).content,
                                  qRound(255 * percent / 100.0));
}

StyledText *splashPageLine(const QString &text, qreal size, int opacity, qreal spacing, QWidget *parent) {
    auto *label = new StyledText(text, AppFonts::ui(size), fixedColor(white(opacity)), parent);
    label->setLetterSpacing(spacing);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// A small circular progress indicator in the content white.
class SplashPageSpinner : public QWidget {
public:
    explicit SplashPageSpinner(QWidget *parent) : QWidget(parent) {
        const int size = AuthPalette::SplashStyle::of(Brightness::light).spinnerSize;
        setFixedSize(size, size);
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(360.0);
        animation->setDuration(1000);
        // Loops forever, turning from 0 to 360 degrees once a second; each value stores the angle
        // and repaints.
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            angle_ = v.toReal();
            update();
        });
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto style = AuthPalette::SplashStyle::of(Brightness::light);
        painter.setPen(QPen(white(style.spinnerOpacity), style.spinnerStroke, Qt::SolidLine, Qt::RoundCap));
        const qreal inset = style.spinnerInset;
        // Qt arc angles are in sixteenths of a degree, and positive means counter-clockwise.
        // Negating the start makes the arc turn clockwise as angle_ grows.
        painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(-angle_ * 16),
                        style.spinnerSweep * 16);
    }

private:
    qreal angle_ = 0;
};

// The fading accent line under the logo.
class AccentLine : public QWidget {
public:
    explicit AccentLine(QWidget *parent) : QWidget(parent) {
        const auto style = AuthPalette::SplashStyle::of(Brightness::light);
        setFixedSize(style.lineWidth, style.lineHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor line = AuthPalette::SplashStyle::of(AppTheme::brightnessOf(this)).line;
        QLinearGradient gradient(0, 0, width(), 0);
        // Transparent at both ends and full colour in the middle, so the line fades out towards
        // its edges.
        gradient.setColorAt(0, AuthPalette::withAlpha(line, 0));
        gradient.setColorAt(0.5, line);
        gradient.setColorAt(1, AuthPalette::withAlpha(line, 0));
        painter.fillRect(rect(), gradient);
    }
};

}  // namespace

// The logo lit by two glows that pulse with p.
class GlowFrame : public QWidget {
public:
    explicit GlowFrame(QWidget *child, QWidget *parent) : QWidget(parent) {
        const auto style = AuthPalette::SplashStyle::of(Brightness::light);
        // The logo gets glowRoom of extra space on the left, top and right for the glow to spread
        // into, but only logoPad below.
        const int side = style.logoPad + style.glowRoom;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(side, side, side, style.logoPad);
        column->addWidget(child, 0, Qt::AlignCenter);
    }
    void setPulse(qreal p) {
        pulse_ = p;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto style = AuthPalette::SplashStyle::of(AppTheme::brightnessOf(this));
        const int room = style.glowRoom;
        // core is the logo's padded area: the frame minus glowRoom on the three sides that have
        // it.
        const QRectF core = rect().adjusted(room, room, -room, 0);
        auto glow = [&](QColor c, AuthPalette::SplashStyle::Glow layer) {
            // The layer's opacity scales with the pulse. At the start value 0.25, a layer with
            // opacity 0.8 shows at 0.2.
            const qreal opacity = pulse_ * layer.opacity, blur = layer.blur, spread = layer.spread;
            const QRectF box = core.adjusted(-spread, -spread, spread, spread);
            const QPointF centre = box.center();
            // Example: a 100 x 80 box with blur 20 gives radius 70. With glowFade 0.1, the colour
            // holds out to 1 - 20/70 - 0.1 ≈ 0.61 of the radius, then fades to transparent at the
            // edge.
            const qreal radius = qMax(box.width(), box.height()) / 2 + blur;
            QRadialGradient gradient(centre, radius);
            c.setAlphaF(opacity);
            gradient.setColorAt(qMax(0.0, 1 - blur / radius - style.glowFade), c);
            c.setAlphaF(0);
            gradient.setColorAt(1, c);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawEllipse(centre, radius, radius);
        };
        // The deep layer is painted over the light one.
        glow(style.glowLight, style.lightGlow);
        glow(style.glowDeep, style.deepGlow);
    }

private:
    // Matches the pulse animation's start value, so the glow does not jump when the pulse begins.
    qreal pulse_ = 0.25;
};

namespace {
// The splash background: the diagonal gradient and the drifting particles at time t.
void paintBackdrop(QPainter &p, const QRect &rect, qreal t, const QList<SplashPage::Particle> &particles) {
    const auto style = AuthPalette::SplashStyle::of(Brightness::light);
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    // Exactly four stops are read from the style's arrays.
    for (int i = 0; i < 4; ++i) gradient.setColorAt(style.backdropAt[i], style.backdropStops[i]);
    p.fillRect(rect, gradient);
    const qreal areaWidth = rect.width(), areaHeight = rect.height();
    p.setPen(Qt::NoPen);
    for (const SplashPage::Particle &particle : particles) {
        // speed * t * 1000 is how far a particle falls in one drift loop, 0.1 to 0.4 of the
        // height, and fmod wraps it back to the top. Example: y 0.9 with speed 0.0002 at t 0.5
        // gives fmod(1.0, 1.0) = 0.
        const qreal top = std::fmod(particle.y + particle.speed * t * 1000, 1.0);
        // The sine completes one full period per drift loop, so the sideways sway ends where it
        // began; particle.x * 10 gives each particle its own phase.
        const qreal left = particle.x * areaWidth + std::sin(particle.x * 10 + 2 * M_PI * t) * style.particleSway;
        p.setBrush(AuthPalette::withAlpha(style.content, qRound(255 * particle.opacity)));
        p.drawEllipse(QPointF(left, top * areaHeight), particle.radius, particle.radius);
    }
}
}  // namespace

// While the logo animation runs, this layer covers the page: it paints the background and a
// picture of the content, faded and scaled about its centre. A graphics effect on the content
// would misplace the children's own shadow effects, so the content is drawn as a picture instead.
class IntroCover : public QWidget {
public:
    IntroCover(QWidget *content, std::function<void(QPainter &)> backdrop, QWidget *page)
        : QWidget(page), content_(content), backdrop_(std::move(backdrop)) {
        // Clicks pass through the cover to the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The picture carries no window background, only the content itself.
        QPalette clear = content_->palette();
        clear.setBrush(QPalette::Window, QBrush(Qt::NoBrush));
        content_->setPalette(clear);
    }
    void setFrame(SplashPage::LogoFrame frame) {
        frame_ = frame;
        // The content goes on moving (spinner, glow pulse): a fresh picture each frame. A fully
        // faded frame shows none, so the first one (before the window is even shown) grabs nothing.
        if (frame_.opacity > 0)
            picture_ = content_->grab();
        else
            picture_ = QPixmap();
        update();
    }
    qreal scale() const { return frame_.scale; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        backdrop_(painter);
        if (picture_.isNull()) return;
        // The picture is centred where the content actually sits in the page, so the scaling
        // happens about the content's own centre.
        const QPointF centre = QRectF(content_->geometry()).center();
        painter.setOpacity(frame_.opacity);
        painter.translate(centre);
        painter.scale(frame_.scale, frame_.scale);
        // The grab is measured in device pixels; dividing by its ratio draws it at logical size.
        // For example, a 400 x 200 grab at ratio 2 fills 200 x 100.
        const QSizeF size = QSizeF(picture_.size()) / picture_.devicePixelRatio();
        painter.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), picture_,
                           QRectF(picture_.rect()));
    }

private:
    QWidget *content_;
    std::function<void(QPainter &)> backdrop_;
    // Equal to logoFrameAt(0), the state before the animation delivers its first value.
    SplashPage::LogoFrame frame_{0, 0.85};
    QPixmap picture_;
};

SplashPage::LogoFrame SplashPage::logoFrameAt(qreal progress) {
    const qreal clamped = std::clamp(progress, 0.0, 1.0);
    // OutCubic is 1 - (1 - p)^3, so halfway through the content is already at 0.875 opacity.
    // OutBack passes 1 before settling, so the scale briefly goes a little above 1, while progress
    // 1 gives exactly {1, 1}.
    const qreal fade = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(clamped);
    const qreal grow = QEasingCurve(QEasingCurve::OutBack).valueForProgress(clamped);
    return LogoFrame{fade, 0.85 + 0.15 * grow};
}

QList<SplashPage::Particle> SplashPage::makeParticles() {
    // A fixed seed gives the same particles on every run.
    QRandomGenerator rng(42);
    QList<Particle> out;
    for (int i = 0; i < 30; ++i) {
        const qreal r1 = rng.generateDouble(), r2 = rng.generateDouble(), r3 = rng.generateDouble(),
                    r4 = rng.generateDouble(), r5 = rng.generateDouble();
        // Five draws per particle, in this order, so reordering them changes every particle. x and
        // y fall in [0, 1), radius in 0.5 to 2.5, speed in 0.0001 to 0.0004 and opacity in 0.1 to
        // 0.4.
        out.append(Particle{r1, r2, 0.5 + 2 * r3, 0.0001 + 0.0003 * r4, 0.1 + 0.3 * r5});
    }
    return out;
}

// The controller is created as a child of the page, so it is destroyed with the page.
SplashPage::SplashPage(AppRouter &router, QWidget *parent)
    : QWidget(parent),
      router_(router),
      controller_(new SplashController(DioClient::instance(), UserNotifier::instance(), this)),
      particles_(makeParticles()),
      logo_(new QVariantAnimation(this)),
      pulse_(new QVariantAnimation(this)),
      drift_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("SplashPage"));
    // The content comes after the first frame (paintEvent); until then the entrance shows none.
    content_ = new QWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(content_, 0, Qt::AlignCenter);
    // The cover is made while content_ is still empty; at progress 0 the frame's opacity is 0, so
    // setFrame grabs nothing yet.
    startLogoFade();
    startDrift();

    // Connected before init() starts, so a signal emitted from its first steps is not missed.
    connect(controller_, &SplashController::goLogin, this, [this] { leaveFor(false); });
    connect(controller_, &SplashController::goMain, this, [this] { leaveFor(true); });
    detach(controller_->init());
}

// The glowing logo, the slogan, the spinner and the operator lines, centred.
void SplashPage::buildContent() {
    auto *column = new QVBoxLayout(content_);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignCenter);
    auto *logo =
        new BrandLogo(BrandLogo::Options{.onDark = true, .size = 72, .nameFontSize = 26, .sloganFontSize = 13});
    // glow_ is assigned only here; startPulse connects to it and so must run after this.
    glow_ = new GlowFrame(logo, content_);
    column->addWidget(glow_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(new AccentLine(content_), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(splashPageLine(QStringLiteral("合规 · 高效 · 专业"), AppFonts::Size::compact, 65, 6, content_), 0,
                      Qt::AlignHCenter);
    column->addSpacing(64);
    column->addWidget(new SplashPageSpinner(content_), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(splashPageLine(QStringLiteral("正在初始化…"), AppFonts::Size::caption, 60, 1, content_), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(splashPageLine(QStringLiteral("本服务由%1提供").arg(OperatorInfo::name()), AppFonts::Size::tiny,
                                     45, 0, content_),
                      0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(
        splashPageLine(
            QStringLiteral("澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。"),
            AppFonts::Size::micro, 35, 0.3, content_),
        0, Qt::AlignHCenter);
}

// The content fades and scales in over 1200 ms, once (the animation runs linearly; the two curves
// are applied by logoFrameAt).
void SplashPage::startLogoFade() {
    cover_ = new IntroCover(
        content_, [this](QPainter &p) { paintBackdrop(p, rect(), drift_->currentValue().toReal(), particles_); }, this);
    logo_->setDuration(1200);
    logo_->setStartValue(0.0);
    logo_->setEndValue(1.0);
    connect(logo_, &QVariantAnimation::valueChanged, cover_,
            [this](const QVariant &v) { cover_->setFrame(logoFrameAt(v.toReal())); });
    // Hiding the cover reveals the live content underneath.
    connect(logo_, &QVariantAnimation::finished, cover_, &QWidget::hide);
    logo_->start();
}

// The glow pulses 0.25 → 0.7 and back, 2200 ms each way.
void SplashPage::startPulse() {
    pulse_->setDuration(2200);
    pulse_->setStartValue(0.25);
    pulse_->setEndValue(0.7);
    pulse_->setEasingCurve(QEasingCurve::InOutCubic);
    pulse_->setLoopCount(-1);
    // Each new loop flips the direction: loop 1 runs from 0.7 back to 0.25, and loop 2 runs
    // forward again, so one full rise and fall takes 4400 ms.
    connect(pulse_, &QVariantAnimation::currentLoopChanged, pulse_, [this](int loop) {
        pulse_->setDirection(loop % 2 ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    });
    connect(pulse_, &QVariantAnimation::valueChanged, glow_,
            [this](const QVariant &v) { glow_->setPulse(v.toReal()); });
    pulse_->start();
}

// The particles drift over 20 s, repeating.
void SplashPage::startDrift() {
    drift_->setDuration(20000);
    drift_->setStartValue(0.0);
    drift_->setEndValue(1.0);
    drift_->setLoopCount(-1);
    // Every drift step repaints the page, which is what moves the particles.
    connect(drift_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    drift_->start();
}

SplashPage::~SplashPage() = default;

void SplashPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Keeps the cover over the whole page and above its siblings after every resize.
    cover_->setGeometry(rect());
    cover_->raise();
}

QWidget *SplashPage::introLayer() const {
    return cover_;
}

qreal SplashPage::introScale() const {
    return cover_->scale();
}

void SplashPage::leaveFor(bool main) {
    // Something else (a 401) may have replaced the splash already.
    if (!router_.isOnStack(RouteName::splash) || router_.currentRoute().name != RouteName::splash) return;
    router_.replace(main ? Route::mainLayout() : Route::loginWith(LoginType::withSwitch));
}

void SplashPage::paintEvent(QPaintEvent *) {
    // The flag makes this happen on the first paint only; later paints just draw the backdrop.
    if (!firstFramePainted_) {
        firstFramePainted_ = true;
        Logger::i(QStringLiteral("Splash"), QStringLiteral("first frame"));
        // The entrance starts fully faded, so this frame shows the backdrop alone: the content, with
        // the fonts its layout measures and the logo's image, is made once the frame is out.
        QTimer::singleShot(0, this, [this] {
            buildContent();
            startPulse();
        });
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every paint, first or not, draws the backdrop underneath everything else.
    paintBackdrop(painter, rect(), drift_->currentValue().toReal(), particles_);
}
