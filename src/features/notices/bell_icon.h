#pragma once

// The bell of the desktop title bar: a bell glyph in a rounded tappable area with a red badge over
// its top right corner while the count is above 0 (the count up to 99, "99+" from 100).

#include "design/tokens/notification_palette.h"
#include "features/home/shell_views.h"

class BellIcon : public BellView {
    Q_OBJECT
public:
    explicit BellIcon(QWidget *parent = nullptr);
    void setUnreadCount(int count) override;
    int unreadCount() const { return count_; }
    QString badgeText() const;  // empty when no badge is drawn
    QRectF badgeRect() const;
    QSize sizeHint() const override { return {kSize, kSize}; }

    static constexpr int kSize = NotificationPalette::BellStyle{}.size;
    static constexpr int kBadgeMin = NotificationPalette::BellStyle{}.badgeMin;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int count_ = 0;
    bool hovered_ = false;
};
