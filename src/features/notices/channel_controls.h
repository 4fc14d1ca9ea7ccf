#pragma once

// A rounded button shared by the notice panel and the channel screens: filled, outlined or plain
// text in an accent colour.

#include "design/tokens/notification_palette.h"
#include "design/widgets/color_token.h"

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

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
