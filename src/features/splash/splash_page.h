#pragma once

#include <QList>
#include <QWidget>

class AppRouter;
class QVariantAnimation;
class SplashController;

// The first route: the brand over a moving gradient while the session is restored; it then
// replaces itself with the home layout or the login page.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    explicit SplashPage(AppRouter &router, QWidget *parent = nullptr);
    ~SplashPage() override;

    struct Particle {
        qreal x, y, radius, speed, opacity;
    };
    // 30 particles from a generator seeded with 42.
    static QList<Particle> makeParticles();
    SplashController *controller() const { return controller_; }

    // The content's entrance at a progress of the 1200 ms logo animation: it fades in (ease-out)
    // and scales from 0.85 to 1 (ease-out-back, so it overshoots a little before it settles).
    struct LogoFrame {
        qreal opacity, scale;
    };
    static LogoFrame logoFrameAt(qreal progress);
    QVariantAnimation *logoAnimation() const { return logo_; }
    // The layer that draws the entering content; hidden once the animation is over.
    QWidget *introLayer() const;
    qreal introScale() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildContent();  // into content_, after the first frame
    void startLogoFade();
    void startPulse();
    void startDrift();
    void leaveFor(bool main);

    AppRouter &router_;
    SplashController *controller_;
    QList<Particle> particles_;
    QVariantAnimation *logo_, *pulse_, *drift_;
    QWidget *content_;
    class GlowFrame *glow_ = nullptr;
    class IntroCover *cover_;
    bool firstFramePainted_ = false;
};
