#pragma once

#include "design/widgets/color_token.h"

#include <QFont>
#include <QWidget>

// A text drawn in one style: font, colour token, line height as a multiple of the font size,
// letter spacing, wrapping or one line cut by an elision rule. Plain text only.
class StyledText : public QWidget {
    Q_OBJECT
public:
    StyledText(const QString &text, const QFont &font, ColorToken color, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    QFont textFont() const { return font_; }
    void setColor(ColorToken color);
    QColor currentColor() const { return color_ ? color_(this) : QColor(); }
    void setLineHeight(qreal factor);  // 0: the font's own line spacing
    void setLetterSpacing(qreal px);
    void setWrap(bool wrap);  // off: one line per paragraph, cut by the elide mode
    void setElide(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);

    qreal lineHeightPx() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont effectiveFont() const;
    int lineCount(qreal width) const;
    void changed();

    QString text_;
    QFont font_;
    ColorToken color_;
    qreal lineHeight_ = 0;
    qreal letterSpacing_ = 0;
    bool wrap_ = false;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// One glyph of the icon font at a size, in a colour token.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(const QString &glyph, qreal size, ColorToken color, QWidget *parent = nullptr);
    void setGlyph(const QString &glyph);
    QString glyph() const { return glyph_; }
    void setColor(ColorToken color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    qreal size_;
    ColorToken color_;
};
