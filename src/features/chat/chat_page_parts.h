#pragma once

// The pieces of the chat page around the transcript and the input: the centring holder, the
// header with its chip, the credit warning banner, the mode tabs, the loading and error states
// and the recharge snack bar. They hold no chat state; the page sets what they show.

#include "design/widgets/styled_button.h"
#include "features/chat/chat_mode.h"
#include "features/chat/chat_page_rules.h"

#include <QAbstractButton>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class IconView;
class QHBoxLayout;
class StyledText;

// Centres one widget horizontally and gives it at most `maxWidth` of the width it gets.
class CenteredContent : public QWidget {
    Q_OBJECT
public:
    CenteredContent(QWidget *content, int maxWidth, QWidget *parent = nullptr);
    QWidget *content() const { return content_; }
    int maxWidth() const;
    void setMaxWidth(int maxWidth);

    static constexpr int kMaxWidth = 1148;

private:
    QWidget *content_;
};

// A pill with an icon and a label.
class HeaderChip : public QWidget {
    Q_OBJECT
public:
    explicit HeaderChip(QWidget *parent = nullptr);
    // No icon colour: the default blue.
    void setContent(int codePoint, const QString &label, std::optional<QColor> iconColor);
    int codePoint() const { return codePoint_; }
    QString label() const { return label_; }
    std::optional<QColor> iconColor() const { return iconColor_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kRadius = 20, kIconSize = 14, kGap = 6, kPadH = 12, kPadV = 6;
    static constexpr qreal kLabelSize = 12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int codePoint_ = 0;
    QString label_;
    std::optional<QColor> iconColor_;
};

// The row above the transcript: the counts and the mode's or the agent's chip.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(QWidget *parent = nullptr);
    void setCounts(const QString &text);
    void setChip(const chat_page_rules::HeaderChip &chip);
    QString countsText() const;
    HeaderChip *chip() const { return chip_; }

    static constexpr int kInsetH = 32, kInsetV = 12, kShadow = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *counts_;
    QWidget *countsGap_;
    HeaderChip *chip_;
    chat_page_rules::HeaderChip shown_;
};

// The strip under the header while the credit status is "critical" or "warning"; no room else.
class CreditWarningBanner : public QWidget {
    Q_OBJECT
public:
    explicit CreditWarningBanner(std::function<void()> onRecharge, QWidget *parent = nullptr);
    void setBanner(const chat_page_rules::Banner &banner);
    const chat_page_rules::Banner &banner() const { return banner_; }
    QString text() const;
    QString availableText() const;
    bool showsAvailable() const;
    QAbstractButton *rechargeButton() const { return button_; }

    static constexpr int kInsetH = 16, kInsetV = 10, kIconSize = 18;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool critical() const { return banner_.level == chat_page_rules::BannerLevel::critical; }

    chat_page_rules::Banner banner_;
    IconView *icon_;
    StyledText *text_;
    StyledText *available_;
    StyledButton *button_;
};

// "请选择对话类型：" with the two tabs, and the chosen mode's description under them.
class ModeTabs : public QWidget {
    Q_OBJECT
public:
    explicit ModeTabs(std::function<void(ChatMode)> onSelect, QWidget *parent = nullptr);
    void setMode(ChatMode mode);
    ChatMode mode() const { return mode_; }
    StyledButton *tab(ChatMode mode) const;
    QString description() const;

private:
    std::function<void(ChatMode)> onSelect_;
    ChatMode mode_ = ChatMode::professional;
    StyledButton *professional_;
    StyledButton *agent_;
    StyledText *description_;
};

// The spinner with "加载中...", centred.
class ChatLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit ChatLoadingView(QWidget *parent = nullptr);
};

// "加载失败" with the failure's text and "重试", centred.
class ChatLoadErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ChatLoadErrorView(std::function<void()> onRetry, QWidget *parent = nullptr);
    void setError(const QString &text);
    QString errorText() const;
    QAbstractButton *retryButton() const { return retry_; }

private:
    StyledText *text_;
    StyledButton *retry_;
};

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

    static constexpr int kSide = 16, kBottom = 80, kRadius = 8, kIconSize = 18;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StyledText *text_;
    QAbstractButton *action_;
};
