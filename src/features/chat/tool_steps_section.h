#pragma once

// The collapsible list of an answer's tool calls: a header chip that toggles it, and the steps in
// a rounded box that opens and closes with a size and fade transition.

#include "data/models/chat_message.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QVariantAnimation;
class QVBoxLayout;
class IconView;
class ClampedText;

// One step: the tool's icon (or the running icon) and its label in at most two lines.
class ToolStepRow : public QWidget {
    Q_OBJECT
public:
    explicit ToolStepRow(const ToolStep &step, QWidget *parent = nullptr);
    void setStep(const ToolStep &step);
    QString label() const;
    int iconCodePoint() const { return icon_; }
    bool isRunning() const { return running_; }

private:
    IconView *iconView_;
    ClampedText *label_;
    int icon_ = 0;
    bool running_ = false;
};

class ToolStepsHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolStepsHeader(QWidget *parent = nullptr);
    void setState(int steps, bool expanded, bool animate);
    qreal chevronTurns() const;  // 0 collapsed, -0.5 expanded
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *turn_;
    bool expanded_ = false;
};

class ToolStepsSection : public QWidget {
    Q_OBJECT
public:
    ToolStepsSection(bool expanded, std::function<void()> onToggle, QWidget *parent = nullptr);

    void setSteps(const QList<ToolStep> &steps);
    // A change runs the open or close transition, or with `animate` off jumps to its end.
    void setExpanded(bool expanded, bool animate = true);
    bool isExpanded() const { return expanded_; }
    // How far the body is open, 0 to 1 (the transition's eased value).
    qreal revealed() const;
    QString headerText() const;
    ToolStepsHeader *header() const { return header_; }
    QList<ToolStepRow *> rows() const { return rows_; }
    QWidget *body() const { return body_; }

    static constexpr int kAnimationMs = 250, kChevronMs = 200;
    static constexpr int kBodyIndent = 12, kGap = 8;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    void revealChanged();

    ToolStepsHeader *header_;
    QWidget *body_;
    QVBoxLayout *bodyLayout_;
    QList<ToolStepRow *> rows_;
    QList<ToolStep> steps_;
    QVariantAnimation *reveal_;
    bool expanded_;
};
