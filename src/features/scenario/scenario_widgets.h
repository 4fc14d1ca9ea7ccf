#pragma once

// The painted pieces of the scenario tab: the blue "对话" button (drawn by both cards), the
// headers, a section header with its count badge, the orchestrator's wide card, the spinner and
// the empty state.

#include "data/models/agent_models.h"
#include "design/tokens/scenario_palette.h"

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>
#include <functional>

class QPainter;
class QVariantAnimation;
class StyledText;
class BoxShadowEffect;

namespace ChatButtonPaint {
inline const QString kText = QStringLiteral("对话");
inline constexpr int kChatGlyph = 57704;
// Its size, regular or compact (ScenarioPalette::chatButtonMetrics).
QSizeF size(bool compact);
void paint(QPainter &p, const QRectF &box, const ScenarioPalette::ChatButtonStyle &s, bool compact, bool hovered);
}  // namespace ChatButtonPaint

// An icon of the app's font, from its design code point, centred in a box.
void paintAgentGlyph(QPainter &p, const QRectF &box, int codePoint, qreal size, const QColor &color);

// The wide window's header: an accent bar, "智能体" and the subtitle beside it.
class ScenarioDesktopHeader : public QWidget {
    Q_OBJECT
public:
    explicit ScenarioDesktopHeader(QWidget *parent = nullptr);
    StyledText *subtitle() const { return subtitle_; }

private:
    StyledText *subtitle_;
};

// The narrow window's header: a blue band with a centred line.
class ScenarioBand : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("选择专属智能体，开启专业投研分析");
    explicit ScenarioBand(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A section's title, a badge with its count and a note.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString &title, const QString &note, QWidget *parent = nullptr);
    void setCount(int count);
    int count() const { return count_; }
    QString title() const { return title_; }
    QString note() const { return note_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString title_, note_;
    int count_ = 0;
};

// The orchestrating agent's wide card; a tap anywhere on it, or on its button, chooses it.
class OrchestratorCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrchestratorCard(QWidget *parent = nullptr);
    void setAgent(const Agent &agent);
    const Agent &agent() const { return agent_; }
    QRectF chatButtonRect() const;
    qreal hoverLevel() const { return hover_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void animateTo(qreal target);
    void applyShadow();

    Agent agent_;
    qreal hover_ = 0;
    bool overButton_ = false;
    QVariantAnimation *anim_;
    BoxShadowEffect *shadow_;
};

// A tinted circle with the robot icon, over "暂无可用智能体".
class ScenarioEmptyState : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("暂无可用智能体");
    explicit ScenarioEmptyState(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
