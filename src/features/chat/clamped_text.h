#pragma once

#include "design/theme/app_theme.h"

#include <QFont>
#include <QWidget>
#include <functional>

// A text wrapped to at most `maxLines` lines, the last one cut with an ellipsis. Plain text only.
class ClampedText : public QWidget {
    Q_OBJECT
public:
    using ColorFor = std::function<QColor(Brightness)>;
    ClampedText(const QString &text, const QFont &font, ColorFor color, int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    void setLineHeight(qreal factor);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(qreal width) const;
    qreal lineStep() const;

    QString text_;
    QFont font_;
    ColorFor color_;
    int maxLines_;
    qreal lineHeight_ = 1.4;
};
