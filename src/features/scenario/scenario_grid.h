#pragma once

// The research agents' grid: a list model of cards, a delegate that paints one card, and a list
// view in a wrapping left-to-right flow that paints only the cards in view. The view does not
// scroll itself: it is as tall as its rows (height for width) inside the page's scroll area.

#include "data/models/agent_models.h"
#include "design/widgets/card_grid.h"
#include "design/widgets/keyed_rows_model.h"
#include "features/scenario/scenario_rules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

struct AgentCardRow {
    Agent agent;
    QString shownName;
    int icon = 0;  // design code point
    bool operator==(const AgentCardRow &) const = default;
    static AgentCardRow of(const Agent &agent);
};

class AgentListModel : public KeyedRowsModel<AgentCardRow> {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, DescriptionRole, IconRole };

    using KeyedRowsModel::KeyedRowsModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the rows, announcing only what changed (rows are named by the agent's name).
    void setAgents(const QList<Agent> &agents);
};

// Where the parts of a card lie within its grid cell.
struct AgentCardLayout {
    QRectF card, tile, name, description, chat;
    static AgentCardLayout of(const QRectF &cell);
};

class AgentGridView;

class AgentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AgentCardDelegate(AgentGridView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    AgentGridView *view_;
};

class AgentGridView : public QListView {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 180;

    explicit AgentGridView(QWidget *parent = nullptr);

    void setAgentModel(AgentListModel *model);
    AgentListModel *agentModel() const { return model_; }
    // The window's width picks the columns and the cards' proportions.
    void setWindowWidth(int windowWidth);
    ScenarioRules::GridSpec spec() const { return spec_; }
    int columns() const;  // as laid out now: the window's grid, fewer when cards would be too narrow

    // The view reaches half a gap beyond the cards on each side; each cell holds a card and a gap.
    // The list places its items on whole-pixel cells (cellFor); the cards are painted and hit on
    // the exact share of the width (cellRect), so a row ends where the view does.
    static QSize cellFor(int viewWidth, ScenarioRules::GridSpec spec);
    static int cellHeightFor(int viewWidth, ScenarioRules::GridSpec spec);
    QRectF cellRect(int row) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

    // In viewport coordinates.
    QRect cardRect(int row) const;
    QRect chatRect(int row) const;
    qreal hoverLevel(int row) const { return hover_.level(row); }
    bool chatHovered(int row) const { return row == hover_.hovered() && overChat_; }

Q_SIGNALS:
    void chosen(const Agent &agent);  // a click on a card

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int rowAt(const QPoint &pos, bool *onChat = nullptr) const;
    ScenarioRules::GridSpec specFor(int viewWidth) const;
    void updateGrid();
    void setHover(int row, bool onChat);
    void updateCard(int row);

    AgentListModel *model_ = nullptr;
    ScenarioRules::GridSpec spec_;
    int shownColumns_ = 0;
    bool overChat_ = false;
    HoverFades<int> hover_{kHoverMs, -1, [this](const int &row) { updateCard(row); }};
    int pressedRow_ = -1;
};
