#pragma once

#include "design/tokens/chat_page_palette.h"

#include <QAbstractButton>
#include <QWidget>
#include <chrono>
#include <functional>

class StyledText;

// A floating bar over the bottom of the page for a while: a warning, its text and "去充值".
class RechargeSnackBar : public QWidget {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds lifetime{3000};  // tests shrink it

    RechargeSnackBar(const QString &text, std::function<void()> onRecharge, QWidget *page);
    QString text() const;
    QAbstractButton *actionButton() const { return action_; }
    // Follows the page's width: 16 px from the sides, 80 px above its bottom.
    void place();

    static constexpr int kSide = ChatPagePalette::SnackBarStyle{}.side;
    static constexpr int kBottom = ChatPagePalette::SnackBarStyle{}.bottom;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StyledText *text_;
    QAbstractButton *action_;
};
