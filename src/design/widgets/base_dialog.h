#pragma once

#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"
#include "design/widgets/styled_button.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

// The dialog of the settings, MCP and About overlays, on the dialog frame laid over its page: it
// dims the page's area and holds a box with a header (icon, title, close button), the body and a
// footer button. The close button, the footer button and (where allowed) a tap on the dimmed area
// call onClose; taps inside the box never reach the dimmed area; keys go on to the page. The
// overlay layer that shows it gives it the area.
class BaseDialog : public OverlayDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString iconGlyph;
        std::function<void()> onClose;
        QWidget *body = nullptr;
        int width = 520;
        int height = kMaxHeight;            // the box's maximum height
        std::optional<QString> footerText;  // none: "关闭"
        bool dimTapCloses = true;
    };
    static constexpr int kMaxHeight = 680;
    static constexpr int kRadius = 18;
    static constexpr int kHeaderPadding = 20, kFooterPadding = 20, kFooterTopPadding = 12;
    static inline const QString kDefaultFooter = QStringLiteral("关闭");

    explicit BaseDialog(Options options, QWidget *parent = nullptr);

    QWidget *body() const { return options_.body; }
    QAbstractButton *closeButton() const { return close_; }
    QAbstractButton *footerButton() const { return footer_; }
    QString footerLabel() const;

protected:
    // The host closes it (onClose): the dialog neither hides nor deletes itself.
    void dismiss() override;

private:
    Options options_;
    QAbstractButton *close_;
    QAbstractButton *footer_;
};
