#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <chrono>

enum class ToastType { success, error, info };

struct ToastMessage {
    QString message;
    ToastType type = ToastType::info;
    QDateTime createdAt;  // local time when it was raised
    // Identifies the toast for its removal; two toasts raised in the same instant stay apart.
    quint64 sequence = 0;
};

// The shown toasts, oldest first, behind the app-wide toast provider. Each lives exactly
// `lifetime` from its show; there is no limit, no merging and no dismissal.
class ToastNotifier : public QObject {
    Q_OBJECT
public:
    static ToastNotifier &instance();

    static constexpr std::chrono::milliseconds kLifetime{3000};
    // Tests shrink the lifetime; the default is kLifetime.
    static void setLifetimeForTests(std::chrono::milliseconds lifetime);

    const QList<ToastMessage> &state() const { return state_; }
    void show(const QString &message, ToastType type);

    // Tests: forget every toast (and their pending removals).
    void resetForTests();

Q_SIGNALS:
    void changed();

private:
    ToastNotifier() = default;
    void remove(quint64 sequence);

    QList<ToastMessage> state_;
    quint64 nextSequence_ = 1;
    quint64 generation_ = 0;
};

class ToastLayer;

// Wraps a view (the home shell) and draws the current toasts over it: 80 px from the top and 20 px
// from the right, a right-aligned column in list order, each followed by 8 px; a card that would
// cover a button the toasts stand clear of goes 8 px below it. Taps pass through.
// The drawing layer lies in the top-level window over the provider's area, above every dialog and
// its dimming; of several providers shown in one window, the one made last draws.
class ToastProvider : public QWidget {
    Q_OBJECT
public:
    explicit ToastProvider(QWidget *child, QWidget *parent = nullptr);
    ~ToastProvider() override;
    QWidget *child() const { return child_; }
    ToastLayer *layer() const { return layer_.data(); }

    static constexpr int kTop = 80, kRight = 20, kGap = 8;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the layer in the window over this provider, raised, shown while the provider is.
    void syncLayer();

    QWidget *child_;
    QPointer<ToastLayer> layer_;  // the window may delete it first
    QPointer<QWidget> watchedWindow_;
};

// The drawing of the toasts; their cards are painted, not widgets, so nothing here takes a tap.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    explicit ToastLayer(QWidget *parent = nullptr);

    // Where each shown toast's card lies, in list order.
    QList<QRect> cardRects() const;
    // While `widget` (a button at the top right of a page) shows in a window, the toasts of that
    // window pass below it instead of covering it; they follow it as it shows, hides or moves.
    static void standClearOf(QWidget *widget);
    // Repaints where cards were and where they are now.
    void refresh();
    // Another shown layer of the same window, made later, draws the toasts instead of this one.
    bool isOutranked() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    quint64 rank_;
    struct Card {
        QRect rect;
        QStringList lines;
    };
    QList<Card> layoutCards() const;
    // The widgets the cards stand clear of, in this layer's coordinates.
    QList<QRect> clearOf() const;
    // The cards with their shadows.
    QRegion cardsArea() const;
    QRegion painted_;
};
