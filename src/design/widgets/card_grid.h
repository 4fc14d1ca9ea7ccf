#pragma once

// Grids of painted cards on a list view: the view's set-up, and the cards' hover look.

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <functional>

class QListView;

// The list view set up as a grid of painted cards: left to right, wrapping, static, no selection,
// no editing, no frame, no horizontal bar, tracking the pointer, on a transparent ground.
void setUpCardGrid(QListView *view);

// The hover look of the cards, faded in and out over a duration: one level from 0 to 1 per card
// that is hovered or still fading, keyed by what names a card (a row, a code). Each step asks for
// a repaint of the cards it changed.
template <class Key>
class HoverFades {
public:
    // `none` is the key of no card; `repaint` redraws one card.
    HoverFades(int durationMs, Key none, std::function<void(const Key &)> repaint)
        : durationMs_(durationMs), none_(none), hovered_(none), repaint_(std::move(repaint)) {
        tick_.setInterval(16);
        QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] { step(); });
    }

    const Key &hovered() const { return hovered_; }
    qreal level(const Key &key) const { return levels_.value(key, 0.0); }
    bool isFading() const { return tick_.isActive(); }

    // Moves the hover to `key` (none: off every card). True when it moved; the card it left is
    // repainted, the new one fades in from the next step.
    bool moveTo(const Key &key) {
        if (key == hovered_) return false;
        const Key previous = hovered_;
        hovered_ = key;
        if (previous != none_) repaint_(previous);
        if (key != none_ && !levels_.contains(key)) levels_.insert(key, 0.0);
        if (!tick_.isActive()) {
            clock_.start();
            tick_.start();
        }
        return true;
    }
    // Forgets every level (the cards were replaced).
    void clear() {
        levels_.clear();
        hovered_ = none_;
    }
    // One step of the fades, by the time since the last one.
    void step() { advance(qMax<qint64>(1, clock_.restart())); }
    void advance(qint64 elapsedMs) {
        const qreal delta = elapsedMs / qreal(durationMs_);
        bool moving = false;
        for (auto it = levels_.begin(); it != levels_.end();) {
            const qreal target = it.key() == hovered_ ? 1.0 : 0.0;
            const qreal v = target > it.value() ? qMin(target, it.value() + delta) : qMax(target, it.value() - delta);
            it.value() = v;
            repaint_(it.key());
            if (v != target) moving = true;
            if (v == 0.0 && target == 0.0)
                it = levels_.erase(it);
            else
                ++it;
        }
        if (!moving) tick_.stop();
    }

private:
    int durationMs_;
    Key none_;
    Key hovered_;
    std::function<void(const Key &)> repaint_;
    QHash<Key, qreal> levels_;
    QTimer tick_;
    QElapsedTimer clock_;
};
