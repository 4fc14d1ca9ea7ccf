#pragma once

#include "design/widgets/color_token.h"
#include "design/widgets/overlay_dialog.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

// A small button that is just a glyph of the icon font: no padding, no minimum size.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString &glyph, qreal size, ColorToken color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_;
    qreal size_;
    ColorToken color_;
};

// A full-width text button with an outline, as in the dialog footer.
class OutlinedTextButton : public QAbstractButton {
    Q_OBJECT
public:
    OutlinedTextButton(const QString &text, ColorToken textColor, ColorToken outline, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    static constexpr int kPaddingV = 12, kRadius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorToken textColor_, outline_;
};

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
