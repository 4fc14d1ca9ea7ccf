#pragma once

// The notices a message bubble shows: the amber hint bar with its small action button, the
// thinking chip with its hint, the card of an answer refused for lack of credits and the risk
// notice. Each draws itself from the chat palette at paint time, so a theme switch needs no rebuild.

#include "design/theme/app_theme.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class StyledText;
class AppButton;
class ArcSpinner;

// A small filled blue button with an icon and a label ("重试", "刷新"); while busy its icon is a
// white spinner and taps do nothing.
class SmallActionButton : public QAbstractButton {
    Q_OBJECT
public:
    SmallActionButton(int iconCodePoint, const QString &label, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();  // a click while not busy

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    bool busy_ = false;
    ArcSpinner *spinner_;
};

// An amber notice: a leading view (by default the warning icon), the text, a trailing view.
class HintNoticeBar : public QWidget {
    Q_OBJECT
public:
    // `leading` null: the warning icon in amber.
    explicit HintNoticeBar(const QString &text, QWidget *leading = nullptr, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    void setTrailing(QWidget *trailing);  // null: none; the bar takes ownership
    QWidget *trailing() const { return trailing_; }
    QWidget *leading() const { return leading_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *row_;
    QWidget *leading_;
    StyledText *text_;
    QWidget *trailing_ = nullptr;
};

// The thinking chip, and under it the hint bar when a hint is given.
class ReasoningSection : public QWidget {
    Q_OBJECT
public:
    explicit ReasoningSection(QWidget *parent = nullptr);
    void setState(bool streaming, std::optional<qint64> durationSeconds, const std::optional<QString> &hint);
    QString label() const;
    bool isStreaming() const { return streaming_; }
    HintNoticeBar *hintBar() const { return hint_; }  // null until a hint was shown

private:
    class Chip;
    Chip *chip_;
    HintNoticeBar *hint_ = nullptr;
    bool streaming_ = false;
};

// The card of an answer refused for lack of credits, with "去充值".
class CreditErrorCard : public QWidget {
    Q_OBJECT
public:
    CreditErrorCard(const QString &text, std::function<void()> onRecharge, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    AppButton *rechargeButton() const { return button_; }
    static constexpr int kMaxWidth = 480;

private:
    class Card;
    Card *card_;
    StyledText *text_;
    AppButton *button_;
};

// The fixed risk notice under a finished answer.
class RiskDisclaimerCard : public QWidget {
    Q_OBJECT
public:
    explicit RiskDisclaimerCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
