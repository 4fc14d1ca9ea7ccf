#pragma once

// The panel of an empty chat: the chosen agent's welcome (icon badge, name, description and the
// "智能体已激活" pill), or without an agent the brand's welcome. It has no controls; the page
// puts it in its scrolling welcome area.

#include <QWidget>
#include <optional>

class StyledText;

class WelcomeState : public QWidget {
    Q_OBJECT
public:
    WelcomeState(const std::optional<QString> &agentName, const std::optional<QString> &agentDescription,
                 const std::optional<QString> &agentDisplayName, QWidget *parent = nullptr);

    bool showsAgent() const { return showsAgent_; }
    QString title() const;                                        // the agent's title; empty in the brand welcome
    StyledText *descriptionView() const { return description_; }  // null when none is shown
    int iconCodePoint() const { return icon_; }

    static inline const QString kActivated = QStringLiteral("智能体已激活");
    static inline const QString kBrandText =
        QStringLiteral("基于大语言模型与专业金融知识库，为个人与机构提供合规、高效的投研辅助能力，让投资决策更智能。");
    static constexpr int kDescriptionMaxWidth = 460, kBrandTextMaxWidth = 520;

private:
    bool showsAgent_ = false;
    StyledText *title_ = nullptr;
    StyledText *description_ = nullptr;
    int icon_ = 0;
};
