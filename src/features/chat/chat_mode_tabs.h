#pragma once

#include "design/widgets/styled_button.h"
#include "features/chat/chat_mode.h"

#include <QWidget>
#include <functional>

class StyledText;

// "请选择对话类型：" with the two tabs, and the chosen mode's description under them.
class ModeTabs : public QWidget {
    Q_OBJECT
public:
    explicit ModeTabs(QWidget *parent = nullptr);
    void setMode(ChatMode mode);
    ChatMode mode() const { return mode_; }
    StyledButton *tab(ChatMode mode) const;
    QString description() const;

Q_SIGNALS:
    void selected(ChatMode mode);  // a tab was clicked

private:
    ChatMode mode_ = ChatMode::professional;
    StyledButton *professional_;
    StyledButton *agent_;
    StyledText *description_;
};
