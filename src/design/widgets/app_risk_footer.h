#pragma once

#include <QWidget>

class StyledText;

// The risk notice and the operator's information: with the risk-card flag the amber risk card
// and 16 px, then always the operator lines, deployment settings (OperatorInfo).
class AppRiskFooter : public QWidget {
    Q_OBJECT
public:
    explicit AppRiskFooter(bool riskCard, QWidget *parent = nullptr);

    static inline const QString kRiskTitle = QStringLiteral("风险提示");
    static inline const QString kRiskNotice =
        QStringLiteral("澜策®为投研辅助工具，生成内容仅供参考，不构成任何投资建议。市场有风险，投资需谨慎。");
    static constexpr int kCardMaxWidth = 520, kCardPadding = 12, kCardGap = 16;

    QWidget *riskCard() const { return card_; }  // null without the flag
    QList<StyledText *> operatorLines() const { return lines_; }

private:
    QWidget *card_ = nullptr;
    QList<StyledText *> lines_;
};
