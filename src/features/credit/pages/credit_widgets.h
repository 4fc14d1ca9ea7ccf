#pragma once

// Small views shared by the account centre's tabs and dialogs: buttons, pills, boxes, a spinner,
// a wrapping row, an empty state and the pull-to-refresh gesture of its lists.

#include "design/tokens/credit_palette.h"
#include "design/widgets/color_token.h"
#include "design/widgets/flow_layout.h"
#include "design/widgets/rounded_box.h"
#include "design/widgets/styled_button.h"
#include "design/widgets/styled_text.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLayout>
#include <QScrollBar>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QListView;
class QVBoxLayout;

// The credit screens' buttons and chips are StyledButtons in CreditPalette::button and
// CreditPalette::chip; a chip is checked by its owner, a tap only reports itself.
StyledButton *creditChip(const QString &text, QWidget *parent = nullptr, int height = 32);

// A rounded pill: an optional glyph and a text on a fill.
class CreditPill : public QWidget {
    Q_OBJECT
public:
    CreditPill(const QString &glyph, const QString &text, ColorToken fill, ColorToken ink, QWidget *parent = nullptr,
               qreal textSize = CreditPalette::PillStyle::of().textSize);
    void setText(const QString &text);
    void setColours(ColorToken fill, ColorToken ink);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString glyph_, text_;
    ColorToken fill_, ink_;
    qreal textSize_;
};

// A hairline across the width.
class CreditDivider : public QWidget {
    Q_OBJECT
public:
    explicit CreditDivider(QWidget *parent = nullptr, bool vertical = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool vertical_;
};

// A centred glyph over one or more lines of text, for empty lists and errors.
QWidget *creditEmptyState(const QString &glyph, ColorToken glyphColour, const QStringList &lines,
                          QWidget *parent = nullptr);
// A centred spinner.
QWidget *creditLoadingState(QWidget *parent = nullptr);
// A text in the given style (plain text).
StyledText *creditText(const QString &text, qreal size, int weight, ColorToken colour, QWidget *parent = nullptr);

// A thin vertical scroll bar: only its handle is drawn, in the quaternary text colour.
class CreditScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CreditScrollBar(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kWidth, QScrollBar::sizeHint().height()}; }
    static constexpr int kWidth = CreditPalette::ScrollBarStyle{}.width;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hovered_ = false;
};
// Gives a scroll area (a list view too) the thin scroll bar.
void useCreditScrollBar(QAbstractScrollArea *area);
// A list of cards drawn by a delegate: the thin scroll bar, no frame, no selection, no sideways
// scrolling, scrolled by pixel, on the ground of what lies under it.
QListView *creditListView(const QString &objectName, QWidget *parent);

// The desktop form of pull-to-refresh: turning the wheel upwards while the list is already at its
// top (or dragging it down from there) runs `refresh` once; nothing more starts until it ends.
// While it runs, a small spinner turns at the top of the list.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    PullToRefresh(QAbstractScrollArea *area, std::function<QCoro::Task<>()> refresh);
    bool isRefreshing() const { return refreshing_; }
    QWidget *indicator() const { return indicator_; }
    // What the gesture starts; tests call it directly.
    void trigger();
    static constexpr int kWheelThreshold = 240;  // two notches
    static constexpr int kDragThreshold = 64;
    static constexpr int kIndicatorSize = 20, kIndicatorTop = 8;

Q_SIGNALS:
    void refreshingChanged(bool refreshing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> run();
    QAbstractScrollArea *area_;
    std::function<QCoro::Task<>()> refresh_;
    QWidget *indicator_;
    bool refreshing_ = false;
    int wheel_ = 0;
    int dragStartY_ = -1;
};
