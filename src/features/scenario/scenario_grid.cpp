/*
 * Draws and handles the agent grid. AgentListModel turns agents into card rows keyed by name, and
 * AgentCardLayout places a card's parts within a cell. AgentCardDelegate paints each card using
 * geometry taken from the view rather than from the item's option rect. AgentGridView picks its
 * column count from the window width, fitted down to its own width. Cells are whole pixels for
 * Qt's placement but fractional for painting and hit-testing. Clicks, hover fades and wheel events
 * are all handled by hand.
 */
#include "features/scenario/scenario_grid.h"

#include "data/config/agent_icons.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/scenario_palette.h"
#include "design/widgets/box_shadow.h"
#include "features/scenario/scenario_widgets.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <utility>

namespace {

// Each cell holds a card plus one full gap, half on each side; a spacing of 16, for example,
// leaves 8 around each card.
constexpr qreal kScenarioGridHalfGap = ScenarioRules::kGridSpacing / 2.0;

// Per-channel linear blend, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.5 gives the
// midpoint. The hover level is passed as t.
QColor scenarioGridMix(const QColor &a, const QColor &b, qreal t) {
    const auto lerp = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

QFont scenarioGridNameFont(const ScenarioPalette::AgentCardStyle &s) {
    return AppFonts::ui(s.nameSize, s.nameWeight);
}
QFont scenarioGridDescriptionFont(const ScenarioPalette::AgentCardStyle &s) {
    return AppFonts::ui(s.descriptionSize);
}

}  // namespace

// ---- model ----

AgentCardRow AgentCardRow::of(const Agent &agent) {
    return {agent, ScenarioRules::shownName(agent), AgentIcons::getIcon(agent.name, agent.description)};
}

QVariant AgentListModel::data(const QModelIndex &index, int role) const {
    // Rows past the end, or an invalid index, yield an empty QVariant.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const AgentCardRow &r = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return r.shownName;
        case NameRole:
            return r.agent.name;
        case DescriptionRole:
            return r.agent.description;
        case IconRole:
            return r.icon;
        default:
            return {};
    }
}

void AgentListModel::setAgents(const QList<Agent> &agents) {
    QList<AgentCardRow> rows;
    rows.reserve(agents.size());
    for (const Agent &a : agents) rows << AgentCardRow::of(a);
    // Rows are keyed by the agent's name, which is what lets replaceRows match old rows to new
    // ones.
    replaceRows(rows, [](const AgentCardRow &r) { return r.agent.name; });
}

// ---- layout and painting ----

AgentCardLayout AgentCardLayout::of(const QRectF &cell) {
    // Sizes come from a default-constructed style, so the geometry depends only on the cell.
    // Painting and hit-testing therefore agree on where each part is.
    const ScenarioPalette::AgentCardStyle s;
    AgentCardLayout l;
    l.card = cell.adjusted(kScenarioGridHalfGap, kScenarioGridHalfGap, -kScenarioGridHalfGap, -kScenarioGridHalfGap);
    // The tile sits at the left, the chat button at the right, and both are centred vertically on
    // the card.
    const qreal cy = l.card.center().y();
    l.tile = QRectF(l.card.left() + s.padding, cy - s.tile / 2, s.tile, s.tile);
    const QSizeF chat = ChatButtonPaint::size(true);
    l.chat = QRectF(l.card.right() - s.padding - chat.width(), cy - chat.height() / 2, chat.width(), chat.height());
    const qreal left = l.tile.right() + s.tileGap, right = l.chat.left() - s.chatGap;
    // The text column is clamped at zero width when the tile and chat button would overlap.
    const qreal w = qMax<qreal>(0, right - left);
    const qreal nameH = QFontMetricsF(scenarioGridNameFont(s)).height(),
                descH = QFontMetricsF(scenarioGridDescriptionFont(s)).height();
    // The name and description are centred as one block. With cy 50, name 20, gap 4 and
    // description 16, top is 30, the name spans 30–50 and the description 54–70.
    const qreal top = cy - (nameH + s.lineGap + descH) / 2;
    l.name = QRectF(left, top, w, nameH);
    l.description = QRectF(left, top + nameH + s.lineGap, w, descH);
    return l;
}

AgentCardDelegate::AgentCardDelegate(AgentGridView *view) : QStyledItemDelegate(view), view_(view) {}

QSize AgentCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // Every item asks for exactly the view's current grid size.
    return view_->gridSize();
}

void AgentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &, const QModelIndex &index) const {
    const AgentListModel *model = view_->agentModel();
    // Skips indexes the model no longer has.
    if (!model || index.row() >= model->rowCount()) return;
    const AgentCardRow &row = model->at(index.row());
    // Uses the view's fractional cellRect rather than option.rect, so cards are painted on the
    // exact share of the width.
    const AgentCardLayout l = AgentCardLayout::of(view_->cellRect(index.row()));
    const ScenarioPalette::AgentCardStyle s = ScenarioPalette::agentCardOf(view_);
    const qreal hover = view_->hoverLevel(index.row());

    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Shadows are drawn only while hovered, with each alpha scaled by the hover level, so they
    // fade in and out with it.
    if (hover > 0) {
        QList<BoxShadow> shadows = s.hoverShadow;
        for (BoxShadow &sh : shadows) sh.color.setAlphaF(sh.color.alphaF() * float(hover));
        BoxShadows::paint(p, l.card, s.radius, shadows);
    }
    QPainterPath card;
    // Insetting by half a pixel keeps a 1-wide stroke, which is centred on the path, inside the
    // card's rectangle.
    card.addRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), s.radius, s.radius);
    p.fillPath(card, scenarioGridMix(s.fill, s.hoverFill, hover));
    p.setPen(QPen(scenarioGridMix(s.border, s.hoverBorder, hover), s.borderWidth));
    p.drawPath(card);

    p.setPen(Qt::NoPen);
    p.setBrush(s.tileFill);
    p.drawRoundedRect(l.tile, s.tileRadius, s.tileRadius);
    paintAgentGlyph(p, l.tile, row.icon, s.glyphSize, s.tileIcon);

    p.setFont(scenarioGridNameFont(s));
    p.setPen(s.name);
    p.drawText(l.name, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(row.shownName, Qt::ElideRight, l.name.width()));
    p.setFont(scenarioGridDescriptionFont(s));
    p.setPen(s.description);
    p.drawText(l.description, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(row.agent.description, Qt::ElideRight, l.description.width()));

    // The chat button is highlighted only for the hovered row, and only while the pointer is over
    // it.
    ChatButtonPaint::paint(p, l.chat, s.chat, true, view_->chatHovered(index.row()));
    p.restore();
}

// ---- view ----

AgentGridView::AgentGridView(QWidget *parent) : QListView(parent) {
    setObjectName(QStringLiteral("ScenarioAgentGrid"));
    setUpCardGrid(this);
    // With no scrollbar and height-for-width sizing, the view grows to fit all its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setItemDelegate(new AgentCardDelegate(this));
}

void AgentGridView::setAgentModel(AgentListModel *model) {
    model_ = model;
    setModel(model);
    // Row indexes change with the model, so hover state is dropped. The height depends on the row
    // count, so geometry is recomputed.
    const auto rowsChanged = [this] {
        hover_.clear();
        updateGeometry();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, rowsChanged);
}

void AgentGridView::setWindowWidth(int windowWidth) {
    const ScenarioRules::GridSpec spec = ScenarioRules::gridFor(windowWidth);
    // A window width that maps to the same spec causes no relayout.
    if (spec == spec_) return;
    spec_ = spec;
    updateGrid();
    updateGeometry();
}

QSize AgentGridView::cellFor(int viewWidth, ScenarioRules::GridSpec spec) {
    // A pixel short of the width: the list wraps a row that fills it exactly.
    return {qMax(1, (viewWidth - 1) / spec.columns), cellHeightFor(viewWidth, spec)};
}

int AgentGridView::cellHeightFor(int viewWidth, ScenarioRules::GridSpec spec) {
    // Card width is the cell's share minus one gap, and the height follows the aspect ratio plus a
    // gap. With 900 wide, 3 columns, spacing 16 and aspect 2: 300 − 16 = 284, so 142 + 16 = 158.
    const double cardW = qMax(0.0, double(viewWidth) / spec.columns - ScenarioRules::kGridSpacing);
    return int(std::lround(cardW / spec.aspect)) + ScenarioRules::kGridSpacing;
}

ScenarioRules::GridSpec AgentGridView::specFor(int viewWidth) const {
    // fitGrid may drop columns below the window's spec when the cards would be too narrow.
    return ScenarioRules::fitGrid(spec_, viewWidth);
}

int AgentGridView::columns() const {
    return specFor(viewport()->width()).columns;
}

QRectF AgentGridView::cellRect(int row) const {
    const ScenarioRules::GridSpec spec = specFor(viewport()->width());
    const double w = double(viewport()->width()) / spec.columns;
    const int h = cellHeightFor(viewport()->width(), spec);
    // Row 4 with 3 columns, w 300 and h 158 lies at (300, 158).
    return {(row % spec.columns) * w, double((row / spec.columns) * h), w, double(h)};
}

int AgentGridView::heightForWidth(int width) const {
    const int n = model_ ? model_->rowCount() : 0;
    // An empty model needs no height at all.
    if (n == 0) return 0;
    const ScenarioRules::GridSpec spec = specFor(width);
    // Ceiling division: 7 agents in 3 columns take 3 rows.
    const int rows = (n + spec.columns - 1) / spec.columns;
    return rows * cellHeightFor(width, spec);
}

QSize AgentGridView::sizeHint() const {
    // A floor of 320 gives a usable hint before the view has a real width.
    const int w = qMax(width(), 320);
    return {w, heightForWidth(w)};
}

void AgentGridView::updateGrid() {
    const ScenarioRules::GridSpec spec = specFor(width());
    const QSize grid = cellFor(width(), spec);
    if (grid != gridSize()) setGridSize(grid);
    // Fewer or more columns change the height the grid needs.
    if (std::exchange(shownColumns_, spec.columns) != spec.columns) updateGeometry();
}

void AgentGridView::resizeEvent(QResizeEvent *event) {
    // The base class handles the resize first, then the grid follows the new width.
    QListView::resizeEvent(event);
    updateGrid();
}

QRect AgentGridView::cardRect(int row) const {
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    return AgentCardLayout::of(cellRect(row)).card.toRect();
}

QRect AgentGridView::chatRect(int row) const {
    if (!model_ || row < 0 || row >= model_->rowCount()) return {};
    return AgentCardLayout::of(cellRect(row)).chat.toRect();
}

int AgentGridView::rowAt(const QPoint &pos, bool *onChat) const {
    // Negative coordinates are rejected early, because truncation would map −0.5 onto column 0.
    if (!model_ || pos.x() < 0 || pos.y() < 0) return -1;
    const ScenarioRules::GridSpec spec = specFor(viewport()->width());
    const double w = double(viewport()->width()) / spec.columns;
    const int h = cellHeightFor(viewport()->width(), spec);
    const int column = int(pos.x() / w);
    // The right edge maps to a column that does not exist, and a zero height would divide by zero.
    if (column >= spec.columns || h <= 0) return -1;
    const int row = pos.y() / h * spec.columns + column;
    if (row >= model_->rowCount()) return -1;
    const AgentCardLayout l = AgentCardLayout::of(cellRect(row));
    // Points in the gap between cards belong to no card.
    if (!l.card.contains(pos)) return -1;
    if (onChat) *onChat = l.chat.contains(pos);
    return row;
}

void AgentGridView::mouseMoveEvent(QMouseEvent *event) {
    bool onChat = false;
    const int row = rowAt(event->position().toPoint(), &onChat);
    setHover(row, onChat);
    viewport()->setCursor(row < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void AgentGridView::leaveEvent(QEvent *event) {
    QListView::leaveEvent(event);
    setHover(-1, false);
}

void AgentGridView::mousePressEvent(QMouseEvent *event) {
    // The base class is not called, so the list's own press and selection handling never runs.
    // Only a left press records a row.
    pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    event->accept();
}

void AgentGridView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Treated as a press, so the second click of a double click can still choose on release.
    mousePressEvent(event);
}

void AgentGridView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // The pressed row is cleared on every release. A choice needs the release to land on the same
    // card as the press.
    const int pressed = std::exchange(pressedRow_, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) return;
    // A tap anywhere on the card, its button included, chooses the agent.
    if (rowAt(event->position().toPoint()) != pressed) return;
    Q_EMIT chosen(model_->at(pressed).agent);
}

void AgentGridView::wheelEvent(QWheelEvent *event) {
    // The grid never scrolls itself: the page's scroll area takes the wheel.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            QCoreApplication::sendEvent(area->verticalScrollBar(), event);
            return;
        }
    }
    event->ignore();
}

void AgentGridView::setHover(int row, bool onChat) {
    // Catches the pointer crossing the chat button's edge while staying on the same row.
    const bool chatChanged = row == hover_.hovered() && onChat != overChat_;
    overChat_ = onChat;
    hover_.moveTo(row);
    if (chatChanged || row >= 0) updateCard(row);
}

void AgentGridView::updateCard(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    // The 12-pixel margin repaints what is drawn outside the cell, such as the hover shadow.
    viewport()->update(cellRect(row).toAlignedRect().adjusted(-12, -12, 12, 12));
}
