#pragma once

// Small controls shared by the notice panel and the channel screens: a spinning progress ring and
// a rounded button that is filled, outlined or plain text in an accent colour.

#include "design/tokens/notification_palette.h"
#include "design/widgets/color_token.h"

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

// An open ring turning once a second while it is shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, ColorToken color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }
    // Draws the ring into `box` at the rotation `angle` (degrees); buttons draw it this way too.
    static void paintRing(QPainter &p, const QRectF &box, const QColor &color, qreal angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int size_;
    ColorToken color_;
    QVariantAnimation *spin_;
};

class AccentButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { filled, outlined, text };
    AccentButton(const QString &text, Look look, ColorToken accent, QWidget *parent = nullptr);

    void setGlyph(const QString &glyph);  // empty: none
    QString glyph() const { return glyph_; }
    void setAccent(ColorToken accent);
    // A busy button shows a ring in place of its glyph (its text is the caller's).
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setFixedTextSize(qreal px);
    void setHeight(int h);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Look look_;
    ColorToken accent_;
    QString glyph_;
    bool busy_ = false;
    bool hovered_ = false;
    int height_ = NotificationPalette::AccentButtonStyle{}.height;
    QVariantAnimation *spin_;
};
