/*
 * Declares the credit banner, which callers drive with chat_page_rules::Banner values; the text,
 * availableText, showsAvailable and rechargeButton accessors expose what it shows now.
 */
#pragma once

#include "design/widgets/styled_button.h"
#include "features/chat/chat_page_rules.h"

#include <QWidget>
#include <functional>

class IconView;
class StyledText;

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

    // Pixel insets of the row and the icon size, used by the constructor's layout.
    static constexpr int kInsetH = 16, kInsetV = 10, kIconSize = 18;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Derived only from the stored banner, so the style lookups and setBanner's flip check both
    // depend on banner_.
    bool critical() const { return banner_.level == chat_page_rules::BannerLevel::critical; }

    chat_page_rules::Banner banner_;
    IconView *icon_;
    StyledText *text_;
    StyledText *available_;
    StyledButton *button_;
};
