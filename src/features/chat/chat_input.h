#pragma once

// The rounded input box at the bottom of the chat: a text field of 3 to 12 lines, the agent's
// suggested prompt over an empty welcome box, the mode label, and the send or stop button. It owns
// no chat state: the page sets what it shows and receives the sends and stops.

#include "features/chat/chat_mode.h"

#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QVBoxLayout;
class ClampedText;
class IconView;
class StyledText;

// The text field: Return or Enter without Shift sends and goes no further; Shift+Enter is a line
// break; nothing is sent while an input method is composing.
class ChatInputEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit ChatInputEdit(QWidget *parent = nullptr);
    bool isComposing() const { return composing_; }
    void setLineHeight(qreal px);

Q_SIGNALS:
    void sendKeyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void applyLineHeight(int from, int added);

    bool composing_ = false;
    qreal lineHeight_ = 21;
    bool applying_ = false;
};

class ChatInput : public QWidget {
    Q_OBJECT
public:
    explicit ChatInput(QWidget *parent = nullptr);

    // A run of the page is being submitted: sends wait (the text stays).
    void setStreaming(bool streaming);
    // A run of the page is being followed: the stop button shows (with streaming as well).
    void setRunActive(bool active);
    void setMode(ChatMode mode);
    void setWelcome(bool welcome);
    void setAgent(const std::optional<QString> &name, const std::optional<QString> &displayName);
    void setDefaultPrompt(const std::optional<QString> &prompt);

    QString text() const;
    void setText(const QString &text);  // the page's text holder speaking
    void focusInput();
    // Trims; sends and clears unless empty or streaming.
    void send();
    // Called while the send is being handed on: the send did not go out, so the text stays.
    void keepSentText();

    // What it shows, for the page's tests.
    ChatInputEdit *editor() const { return edit_; }
    bool showsDefaultPrompt() const;
    QWidget *defaultPromptView() const;
    QString hint() const { return edit_->placeholderText(); }
    bool showsStop() const;
    bool sendEnabled() const;
    QAbstractButton *sendButton() const { return send_; }
    QAbstractButton *stopButton() const { return stop_; }
    QString modeText() const;
    int modeIcon() const { return modeIcon_; }
    bool hasFocusGlow() const { return focused_; }

    static constexpr int kMinLines = 3, kMaxLines = 12;
    static constexpr qreal kLineHeight = 1.5;
    static constexpr int kRadius = 16;

Q_SIGNALS:
    void textChanged(const QString &text);  // typed or pasted, for the page's text holder
    // Trimmed; the field is cleared right after, unless keepSentText() was called meanwhile.
    void sendRequested(const QString &text);
    void stopRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildPrompt();
    void addModeRow(QVBoxLayout *column);
    void refresh();
    void restyle();
    void fitHeight();
    QRectF panelRect() const;

    bool streaming_ = false;
    bool runActive_ = false;
    bool sending_ = false;   // sendRequested is being handled
    bool keepText_ = false;  // ... and the send did not go out
    ChatMode mode_ = ChatMode::professional;
    bool welcome_ = false;
    std::optional<QString> agentName_, agentDisplayName_, defaultPrompt_;
    bool focused_ = false;
    int modeIcon_ = 0;
    double scale_ = 0;

    ChatInputEdit *edit_;
    QWidget *prompt_;
    ClampedText *promptText_;
    IconView *modeIconView_;
    StyledText *modeLabel_;
    StyledText *modeDescription_;
    QAbstractButton *send_;
    QAbstractButton *stop_;
};
