#pragma once

// The small parts of a message bubble: avatar, spinner, notice bar with its small button, the
// thinking chip, the credit card, the risk notice and the copy button. Each draws itself from the
// chat palette at paint time, so a theme switch needs no rebuild.

#include "design/theme/app_theme.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;
class QHBoxLayout;
class StyledText;
class IconView;
class AppButton;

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

// A small circular progress arc; it turns only while shown.
class ChatSpinner : public QWidget {
    Q_OBJECT
public:
    using ColorFor = std::function<QColor(Brightness)>;
    // A stroke of 0 takes one eighth of the size (at least 1.5).
    ChatSpinner(int size, ColorFor color, QWidget *parent = nullptr, qreal stroke = 0);
    bool isTurning() const;
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int size_;
    ColorFor color_;
    qreal stroke_;
    QVariantAnimation *turn_;
};

// The 28 px round badge before (assistant) or after (user) a bubble.
class BubbleAvatar : public QWidget {
    Q_OBJECT
public:
    explicit BubbleAvatar(bool isUser, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return text_; }
    bool isUser() const { return isUser_; }
    static constexpr int kSize = 28;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isUser_;
    QString text_;
};

// A small filled blue button with an icon and a label ("重试", "刷新"); while busy its icon is a
// white spinner and taps do nothing.
class SmallActionButton : public QAbstractButton {
    Q_OBJECT
public:
    SmallActionButton(int iconCodePoint, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    std::function<void()> onTap_;
    bool busy_ = false;
    ChatSpinner *spinner_;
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

// The copy button: an icon on a hover fill, tooltip "复制" above it, and after a tap the label
// "已复制" to its right for a while.
class CopyButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CopyButton(std::function<void()> onTap, QWidget *parent = nullptr);
    ~CopyButton() override;
    // The label shown now, or null.
    QWidget *feedbackLabel() const { return label_; }
    static inline int feedbackMs = 3000;  // tests shrink it
    static constexpr int kSize = 28;
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showFeedback();

    std::function<void()> onTap_;
    QPointer<QWidget> label_;
};
