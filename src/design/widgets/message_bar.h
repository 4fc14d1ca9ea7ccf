#pragma once

#include <QString>
#include <QWidget>
#include <chrono>

// The window's bottom message bar: one line of text on a dark rounded bar, centred near the
// bottom of the window, for a while. A new message replaces the one shown.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    static inline std::chrono::milliseconds defaultTime{4000};  // tests shrink it

    static MessageBar *show(QWidget *context, const QString &text, std::chrono::milliseconds time = defaultTime);
    // The bar shown in `window` now, if any.
    static MessageBar *current(QWidget *window);
    QString text() const { return text_; }
    // What the bar draws: the whole text, elided only when the window is too narrow for it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageBar(QWidget *window, const QString &text);
    void place();
    QString text_;
};
