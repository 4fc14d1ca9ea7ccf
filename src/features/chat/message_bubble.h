#pragma once

// One message of the chat transcript: a user question on the right, or an assistant answer on
// the left with its thinking chip, tool steps, report files, error area, Markdown answer, risk
// notice, progress footer and time; under both a copy button when there is something to copy.
//
// The bubble draws the message it is given and keeps only the open state of its tool-step list;
// a newer version of the message (a run in progress) updates the parts that changed. Parts are
// built when first needed, so a short message stays light.

#include "data/models/chat_message.h"
#include "features/chat/bubble_rules.h"

#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class BubbleAvatar;
class ReasoningSection;
class ToolStepsSection;
class HintNoticeBar;
class CreditErrorCard;
class MarkdownView;
class RiskDisclaimerCard;
class SmallActionButton;
class StyledText;
class CopyButton;

class MessageBubble : public QWidget {
    Q_OBJECT
public:
    // Builds the report file area of an answer whose attachedFiles is not empty; without one the
    // area stays empty.
    using FileAreaFactory = std::function<QWidget *(const ChatMessage &message, QWidget *parent)>;
    static void setFileAreaFactory(FileAreaFactory factory);

    explicit MessageBubble(const ChatMessage &message, QWidget *parent = nullptr);
    ~MessageBubble() override;

    void setMessage(const ChatMessage &message);
    const ChatMessage &message() const { return message_; }

    // Whether the bubble shows "重试" / "刷新" (it asks through retryRequested / refreshRequested).
    void setRetryOffered(bool offered);
    void setRefreshOffered(bool offered);
    void setRefreshing(bool refreshing);
    // The signed-in user's nickname (none: nobody signed in).
    void setUserNickname(const std::optional<QString> &nickname);

    bool isExpanded() const { return expanded_; }
    // Sets the tool-step list's open state without telling anyone (a rebuilt row keeps it).
    void setExpanded(bool expanded);

    // Parts, for the page's tests; null while not built.
    BubbleAvatar *avatar() const { return avatar_; }
    ReasoningSection *reasoning() const { return reasoning_; }
    ToolStepsSection *toolSteps() const { return toolSteps_; }
    QWidget *fileArea() const { return fileArea_; }
    QWidget *errorArea() const { return errorArea_; }
    MarkdownView *answerView() const { return answer_; }
    QLabel *userText() const { return userText_; }
    RiskDisclaimerCard *riskCard() const { return risk_; }
    QWidget *footer() const { return footer_; }
    StyledText *timeText() const { return time_; }
    CopyButton *copyButton() const { return copy_; }
    // The button in the error bar or the background notice, or null.
    SmallActionButton *actionButton() const;
    // Visible in the bubble (the widget exists and is not hidden).
    static bool shown(const QWidget *part);

    static constexpr int kAvatarGap = 16;   // avatar to column
    static constexpr int kCopyIndent = 44;  // past the avatar
    static constexpr int kColumnSpacing = 8;
    static constexpr qreal kUserMaxFraction = 0.75;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Sizes a question's box for a row of `width` before the bubble has that width, so that
    // heightForWidth(width) is the height it will have there.
    void fitToWidth(int width);
    QSize sizeHint() const override;

Q_SIGNALS:
    void expandedChanged(bool expanded);  // the user toggled the tool-step list
    void retryRequested();
    void refreshRequested();
    void rechargeRequested();  // "去充值" of the credit card: opens the account centre

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum Slot { kLabel, kThinking, kSteps, kFiles, kError, kAnswer, kRisk, kFooter, kTime, kSlotCount };

    void buildFrame();
    void apply();
    void applyUser();
    void applyAssistant();
    void applyError();
    void applyFooter();
    void applyCopy();
    void place(Slot slot, QWidget *widget);
    void remove(Slot slot);
    void updateUserWidth(int rowWidth);
    void copyContent();

    ChatMessage message_;
    bool isUser_;
    bubble_rules::Layout layout_;
    bool retryOffered_ = false, refreshOffered_ = false;
    bool refreshing_ = false;
    std::optional<QString> nickname_;
    bool expanded_ = false;

    QVBoxLayout *outer_ = nullptr;
    QHBoxLayout *row_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QHBoxLayout *copyRow_ = nullptr;
    QWidget *slots_[kSlotCount] = {};
    BubbleAvatar *avatar_ = nullptr;
    ReasoningSection *reasoning_ = nullptr;
    ToolStepsSection *toolSteps_ = nullptr;
    QWidget *fileArea_ = nullptr;
    QList<AttachedFile> fileAreaFiles_;
    QWidget *errorArea_ = nullptr;
    bubble_rules::ErrorArea errorKind_ = bubble_rules::ErrorArea::none;
    MarkdownView *answer_ = nullptr;
    QWidget *userBox_ = nullptr;
    QLabel *userText_ = nullptr;
    RiskDisclaimerCard *risk_ = nullptr;
    QWidget *footer_ = nullptr;
    bubble_rules::Footer footerKind_ = bubble_rules::Footer::none;
    StyledText *time_ = nullptr;
    CopyButton *copy_ = nullptr;
    double userScale_ = 0;
};
