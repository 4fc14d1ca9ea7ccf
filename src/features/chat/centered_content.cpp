/*
 * Centres one widget in the available width and caps its width through a single-item QLayout.
 * CenteredContent installs that layout in its constructor and reads and changes the cap through
 * it. The content always gets the full height of the rect it is given.
 */
#include "features/chat/centered_content.h"

#include <QLayout>

namespace {

// One item, centred, at most `max` wide, as tall as the room it gets.
class CenteredLayout : public QLayout {
public:
    CenteredLayout(QWidget *parent, int max) : QLayout(parent), max_(max) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its item and deletes it along with itself.
    ~CenteredLayout() override { delete item_; }
    void setMax(int max) {
        max_ = max;
        invalidate();
    }
    int max() const { return max_; }
    void addItem(QLayoutItem *item) override { item_ = item; }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem *takeAt(int index) override { return index == 0 ? std::exchange(item_, nullptr) : nullptr; }
    // Only the width is capped; the height hint passes through from the item.
    QSize sizeHint() const override { return item_ ? item_->sizeHint().boundedTo({max_, QWIDGETSIZE_MAX}) : QSize(); }
    QSize minimumSize() const override {
        return item_ ? item_->minimumSize().boundedTo({max_, QWIDGETSIZE_MAX}) : QSize();
    }
    // The maximum width is unbounded so the container can grow past the cap, with the extra width
    // left as margins; the height follows the item's maximum.
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, item_ ? item_->maximumSize().height() : 0}; }
    Qt::Orientations expandingDirections() const override {
        return item_ ? item_->expandingDirections() : Qt::Orientations();
    }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    // Asks for the height at the clamped width that setGeometry will really give, so a wrapping
    // item reports the height it needs.
    int heightForWidth(int width) const override { return item_ ? item_->heightForWidth(qMin(width, max_)) : 0; }
    void setGeometry(const QRect &rect) override {
        QLayout::setGeometry(rect);
        if (!item_) return;
        // A 1400 px rect with a cap of 1148 gives the item 1148 px at an offset of 126; a rect
        // narrower than the cap gives it the whole width at offset 0.
        const int width = qMin(rect.width(), max_);
        item_->setGeometry(QRect(rect.x() + (rect.width() - width) / 2, rect.y(), width, rect.height()));
    }

private:
    QLayoutItem *item_ = nullptr;
    int max_;
};

}  // namespace

// ---- CenteredContent ----

CenteredContent::CenteredContent(QWidget *content, int maxWidth, QWidget *parent) : QWidget(parent), content_(content) {
    auto *layout = new CenteredLayout(this, maxWidth);
    layout->addWidget(content);
    // Expanding horizontally takes the whole row; the vertical policy copies the content's so the
    // wrapper grows in height only as the content would.
    setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

int CenteredContent::maxWidth() const {
    return static_cast<CenteredLayout *>(layout())->max();
}

void CenteredContent::setMaxWidth(int maxWidth) {
    // An equal value is skipped; setMax invalidates the layout so a new cap takes effect on the
    // next layout pass.
    if (maxWidth == this->maxWidth()) return;
    static_cast<CenteredLayout *>(layout())->setMax(maxWidth);
}
