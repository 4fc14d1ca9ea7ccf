#pragma once

// The account tab's balance: "余额" and the available credits on a blue gradient, with the frozen
// part in a pill below when there is one; a spinner and "加载中..." while no account is known.

#include <QWidget>

class CreditPill;
class StyledText;

class BalanceCard : public QWidget {
    Q_OBJECT
public:
    explicit BalanceCard(QWidget *parent = nullptr);
    bool isLoadingShown() const;
    QString availableText() const;
    QString frozenText() const;  // empty when no pill is shown

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QWidget *loading_;
    QWidget *content_;
    StyledText *available_;
    CreditPill *frozen_;
};
