#pragma once

#include <QAbstractButton>
#include <chrono>

class AppNumText;
class IconView;

// The balance chip of the title bar: a bolt, the available credits with two decimals in the colour
// of the status ("..." while nothing is known) and "积分". A tap is its `clicked`. One second after a
// model run has been submitted (the running flag turns false) it refreshes the account and the
// status. Drawn from CreditPalette::BalanceChipStyle.
class CreditBalanceChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit CreditBalanceChip(QWidget *parent = nullptr);

    static inline std::chrono::milliseconds refreshDelay{1000};  // tests shrink it

    QString valueText() const;
    QColor valueColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void onRunningChanged(bool running);

    IconView *bolt_;
    AppNumText *value_;
    bool wasRunning_ = false;
};
