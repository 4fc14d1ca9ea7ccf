#pragma once

// Small views shared by the watchlist tab and its add-stock dialog.

#include "design/widgets/slim_scroll_bar.h"
#include "design/widgets/styled_button.h"

#include <QAbstractButton>
#include <QWidget>

class QLineEdit;

// A one-line search field: a magnifier, the text with its hint, and a clear button while the text
// is not empty. The clear button empties the field (textEdited("") follows).
class WatchlistSearchField : public QWidget {
    Q_OBJECT
public:
    enum class Look { plain, onBanner };
    WatchlistSearchField(const QString &hint, Look look = Look::plain, QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QAbstractButton *clearButton() const { return clear_; }
    QString text() const;
    void setText(const QString &text);
    QSize sizeHint() const override { return {240, 40}; }

Q_SIGNALS:
    // The user changed the text (typing or the clear button).
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncClear();
    void applyColours();

    Look look_;
    QLineEdit *edit_;
    StyledButton *clear_;
};

// The stock lists' slim scroll bar: inset on every side, in translucent ink.
inline constexpr SlimScrollBarLook kWatchlistScrollBar{
    .margins = {2, 2, 2, 2}, .radius = 2, .colours = &ScrollBarPalette::SlimBarStyle::ink};
