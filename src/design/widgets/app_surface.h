#pragma once

#include "design/tokens/app_elevation.h"

#include <QColor>
#include <QMarginsF>
#include <QWidget>
#include <optional>

class BoxShadowEffect;
class PaddingLayout;
class QVariantAnimation;

enum class AppSurfaceType { base };

// A box in the theme's surface colour with a hairline border, the card shadows and padding around
// its body. A change of padding or of the theme's look animates over 150 ms. It handles no pointer
// input itself.
class AppSurface : public QWidget {
    Q_OBJECT
public:
    AppSurface(QWidget *body, const QMarginsF &padding, AppSurfaceType type = AppSurfaceType::base,
               std::optional<qreal> radius = std::nullopt, QWidget *parent = nullptr);

    static constexpr int kAnimationMs = 150;
    static constexpr qreal kDefaultRadius = 14;

    QWidget *body() const { return body_; }
    AppSurfaceType type() const { return type_; }
    qreal radius() const { return radius_; }
    QMarginsF padding() const { return targetPadding_; }
    QMarginsF shownPadding() const;
    void setPadding(const QMarginsF &padding);

    // The look the surface is drawn with now (it moves towards the theme's over the animation).
    QColor shownFill() const;
    QColor shownBorder() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Look {
        QColor fill, border;
        QList<BoxShadow> shadows;
    };
    Look targetLook() const;
    Look shownLook() const;
    void startAnimation();
    void applyFrame();

    QWidget *body_;
    AppSurfaceType type_;
    qreal radius_;
    PaddingLayout *layout_;
    BoxShadowEffect *shadow_;
    QVariantAnimation *anim_;
    QMarginsF fromPadding_, targetPadding_;
    Look fromLook_, toLook_;
};

// An AppSurface of type base with 28.8 px of padding on every side.
class AppCard : public AppSurface {
    Q_OBJECT
public:
    static constexpr qreal kPadding = 28.8;
    explicit AppCard(QWidget *body, QWidget *parent = nullptr);
};
