/*
 * Builds the agent-catalogue tab's widgets and keeps them in step with a ScenarioState that the
 * page owns. The constructor fills in default credit dialogs and a default account-centre opener,
 * then creates the state. It lays out a header/band row above a stacked body and calls sync and
 * applyWidth once, so the first frame is right before any load. After that, each `changed` signal
 * from the state runs sync, which refills the section headers, the orchestrator card and the grid
 * model, and picks the shown pane. Resize and show events re-run applyWidth, and taps on the card
 * or the grid go to choose, which starts the state's credit-gated startChat without waiting for
 * it.
 */
#include "features/scenario/scenario_page.h"

#include "design/tokens/scenario_palette.h"
#include "design/widgets/arc_spinner.h"
#include "features/scenario/credit_gate_dialog.h"
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_widgets.h"
#include "features/watchlist/watchlist_widgets.h"
#include "utils/async.h"

#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Half the grid spacing: with kGridSpacing 12 this is 6. The sections column is inset 32 - 6 = 26,
// and each non-grid section adds 6 back, so its contents start at 32 like the header.
constexpr int kScenarioPageHalfGap = ScenarioRules::kGridSpacing / 2;
}  // namespace

ScenarioPage::ScenarioPage(ScenarioDeps deps, AccountCenterOpener openAccountCenter, QWidget *parent)
    : ScenarioTabView(parent) {
    setObjectName(QStringLiteral("ScenarioPage"));
    fillDefaultDeps(deps, std::move(openAccountCenter));
    // Read before `deps` is moved into the state below, because the moved-from struct can no
    // longer be relied on.
    const bool autoStart = deps.startOnFirstFrame;
    // The state is a child of the page, so it is destroyed with the page.
    state_ = new ScenarioState(std::move(deps), this);
    // Forwarded unchanged, so the shell receives agents that passed the credit gate as the tab
    // view's own signal.
    connect(state_, &ScenarioState::agentSelected, this, &ScenarioTabView::agentSelected);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *top = new QWidget(this);
    auto *topCol = new QVBoxLayout(top);
    topCol->setContentsMargins(ScenarioRules::kPageMargin, 28, ScenarioRules::kPageMargin, 16);
    desktopHeader_ = new ScenarioDesktopHeader(top);
    band_ = new ScenarioBand(top);
    topCol->addWidget(desktopHeader_);
    topCol->addWidget(band_);
    root->addWidget(top);
    // Stretch 1: the body takes all the height that the header row leaves.
    root->addWidget(buildBody(), 1);

    // Connected before the explicit sync, so no change is missed.
    connect(state_, &ScenarioState::changed, this, &ScenarioPage::sync);
    // The state starts with loading true, so this first sync shows the spinner pane.
    sync();
    // The window's width at construction may not be final, so resize and show events run this
    // again.
    applyWidth();
    // The state loads after the page's first frame, shown or not (the shell keeps hidden tabs).
    if (autoStart) QTimer::singleShot(0, this, [this] { state_->start(); });
}

// Only callbacks the caller left empty are filled, so injected ones win. Each default captures a
// QPointer to the page rather than `this`, because the state may call them after awaits. The
// dialogs receive that pointer, and the account-centre default runs only while the page still
// exists.
void ScenarioPage::fillDefaultDeps(ScenarioDeps &deps, AccountCenterOpener openAccountCenter) {
    QPointer<QWidget> self(this);
    if (!deps.askLowCredit) {
        deps.askLowCredit = [self](QString text) {
            return CreditGateDialog::ask(self, CreditGateDialog::Kind::lowCredit, std::move(text));
        };
    }
    if (!deps.showCreditExhausted) {
        deps.showCreditExhausted = [self](QString text) {
            return CreditGateDialog::ask(self, CreditGateDialog::Kind::exhausted, std::move(text));
        };
    }
    if (!deps.openAccountCenter) {
        // If neither `deps` nor the argument supplies an opener, this falls back to
        // openScenarioAccountCenter.
        if (!openAccountCenter) openAccountCenter = &openScenarioAccountCenter;
        deps.openAccountCenter = [self, openAccountCenter] {
            if (self) openAccountCenter(self);
        };
    }
}

// The loading, sections and empty panes, in that order.
QWidget *ScenarioPage::buildBody() {
    body_ = new QStackedWidget(this);
    loadingPane_ = new QWidget(body_);
    auto *loading = new QVBoxLayout(loadingPane_);
    loading->setContentsMargins(0, 48, 0, 0);
    // Spinner size 28. Its colour is a function of the widget, read from the palette's state
    // entry, not a fixed value.
    loading->addWidget(new ArcSpinner(
                           28, [](const QWidget *w) { return ScenarioPalette::stateOf(w).spinner; }, {}, loadingPane_),
                       0, Qt::AlignHCenter | Qt::AlignTop);
    loading->addStretch(1);
    emptyPane_ = new ScenarioEmptyState(body_);
    buildSections();
    // The cast makes the braced list hold QWidget pointers. The add order here fixes the stack
    // order: loading, sections, empty.
    for (QWidget *w : {loadingPane_, static_cast<QWidget *>(scroll_), emptyPane_}) body_->addWidget(w);
    return body_;
}

// The scrolled sections: the orchestrator card, then the research agents' grid.
void ScenarioPage::buildSections() {
    scroll_ = new QScrollArea(body_);
    scroll_->setFocusPolicy(Qt::NoFocus);  // no Tab stop: Tab goes to what it scrolls
    scroll_->setObjectName(QStringLiteral("ScenarioSections"));
    // A resizable widget with no horizontal bar makes the content, and so the grid, follow the
    // viewport's width.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is not filled, so the page's own background shows through the scrolled
    // sections.
    scroll_->viewport()->setAutoFillBackground(false);
    useSlimScrollBar(scroll_, kWatchlistScrollBar);
    auto *content = new QWidget(scroll_);
    auto *col = new QVBoxLayout(content);
    // The grid reaches half a gap past its cards; everything else is inset by as much.
    const int side = ScenarioRules::kPageMargin - kScenarioPageHalfGap;
    // With the current constants this gives 26 on the left and right, 4 on top and 32 at the
    // bottom.
    col->setContentsMargins(side, 4, side, ScenarioRules::kPageMargin);
    col->setSpacing(0);
    // Kept so that fitScrollBar can later change only the right margin.
    sectionsLayout_ = col;
    // The vertical bar's Show and Hide events reach eventFilter, which refits the right margin.
    scroll_->verticalScrollBar()->installEventFilter(this);
    addOrchestratorSection(content, col);
    addResearchSection(content, col);
    // The trailing stretch keeps a short list of sections at the top of the viewport.
    col->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
}

void ScenarioPage::addOrchestratorSection(QWidget *content, QVBoxLayout *col) {
    orchestratorSection_ = new QWidget(content);
    auto *orch = new QVBoxLayout(orchestratorSection_);
    // Adds the half gap back on each side (26 + 6 = 32) and puts kSectionGap below, before the
    // research section.
    orch->setContentsMargins(kScenarioPageHalfGap, 0, kScenarioPageHalfGap, ScenarioRules::kSectionGap);
    orch->setSpacing(12);
    orchestratorHeader_ =
        new SectionHeader(QStringLiteral("总控调度智能体"),
                          QStringLiteral("统一调度各研究类智能体，提供端到端投研流水线"), orchestratorSection_);
    orchestratorCard_ = new OrchestratorCard(orchestratorSection_);
    // The card is a button. A click starts the gated chat with whichever agent sync last set on
    // it.
    connect(orchestratorCard_, &QAbstractButton::clicked, this, [this] { choose(orchestratorCard_->agent()); });
    orch->addWidget(orchestratorHeader_);
    orch->addWidget(orchestratorCard_);
    col->addWidget(orchestratorSection_);
}

void ScenarioPage::addResearchSection(QWidget *content, QVBoxLayout *col) {
    auto *research = new QWidget(content);
    auto *res = new QVBoxLayout(research);
    // Bottom margin 12 - 6 = 6. The grid adds half a gap above its cards, so the header-to-cards
    // distance comes to 12.
    res->setContentsMargins(kScenarioPageHalfGap, 0, kScenarioPageHalfGap, 12 - kScenarioPageHalfGap);
    researchHeader_ =
        new SectionHeader(QStringLiteral("研究类垂直智能体"), QStringLiteral("聚焦单一投研维度的专业智能体"), research);
    res->addWidget(researchHeader_);
    col->addWidget(research);
    // The model is parented to the page. The grid only views it, and sync refills it.
    model_ = new AgentListModel(this);
    grid_ = new AgentGridView(content);
    grid_->setAgentModel(model_);
    connect(grid_, &AgentGridView::chosen, this, [this](const Agent &agent) { choose(agent); });
    col->addWidget(grid_);
}

QCoro::Task<> ScenarioPage::refreshIfStale() {
    return state_->refreshIfStale();
}

QWidget *ScenarioPage::desktopHeader() const {
    return desktopHeader_;
}

QWidget *ScenarioPage::band() const {
    return band_;
}

QWidget *ScenarioPage::body() const {
    // Whichever of the three panes sync last made current.
    return body_->currentWidget();
}

void ScenarioPage::choose(const Agent &agent) {
    // Not awaited, so the tap returns at once while the credit gate runs.
    detach(state_->startChat(agent));
}

// Rebuilds the view from state_->sections() on every change. Pane choice: loading wins, then the
// sections when any agent exists, otherwise the empty state. An empty catalogue from the server
// therefore shows the empty pane.
void ScenarioPage::sync() {
    const ScenarioRules::Sections sections = state_->sections();
    orchestratorSection_->setVisible(sections.orchestrator.has_value());
    orchestratorHeader_->setCount(sections.orchestratorCount);
    // When no orchestrator exists the section is hidden, and the card keeps its previous agent.
    if (sections.orchestrator) orchestratorCard_->setAgent(*sections.orchestrator);
    // The research count is the number of non-orchestrator agents.
    researchHeader_->setCount(int(sections.research.size()));
    model_->setAgents(sections.research);
    if (state_->isLoading())
        body_->setCurrentWidget(loadingPane_);
    else if (!state_->agents().isEmpty())
        body_->setCurrentWidget(scroll_);
    else
        body_->setCurrentWidget(emptyPane_);
}

bool ScenarioPage::eventFilter(QObject *watched, QEvent *event) {
    // Handles only Show and Hide of the vertical bar. Every event still goes on to TabPage's
    // filter, so nothing is swallowed here.
    if (watched == scroll_->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        fitScrollBar();
    return TabPage::eventFilter(watched, event);
}

void ScenarioPage::fitScrollBar() {
    // The scroll bar sits in the right margin, so the sections end where the header does.
    const int side = ScenarioRules::kPageMargin - kScenarioPageHalfGap;
    const QScrollBar *bar = scroll_->verticalScrollBar();
    // Example: with side 26, a 10-wide bar leaves a right margin of 16, so the bar and margin
    // together still span 26. A bar wider than 26 gives a margin of 0.
    const int right = bar->isVisibleTo(scroll_) ? qMax(0, side - bar->width()) : side;
    const QMargins m = sectionsLayout_->contentsMargins();
    // The margins are set only when the value changes, which avoids a relayout on every Show or
    // Hide.
    if (m.right() != right) sectionsLayout_->setContentsMargins(m.left(), m.top(), right, m.bottom());
}

void ScenarioPage::applyWidth() {
    // Uses the top-level window's width, not the page's. At kDesktopHeaderWidth (1000) or more the
    // desktop header shows; below it the band shows. The grid is given the same window width.
    const int windowWidth = window()->width();
    desktop_ = windowWidth >= ScenarioRules::kDesktopHeaderWidth;
    desktopHeader_->setVisible(desktop_);
    band_->setVisible(!desktop_);
    grid_->setWindowWidth(windowWidth);
}

void ScenarioPage::resizeEvent(QResizeEvent *event) {
    // The base handler runs first, then the width-dependent layout is reapplied.
    TabPage::resizeEvent(event);
    applyWidth();
}

void ScenarioPage::showEvent(QShowEvent *event) {
    // A hidden tab can miss resizes, so the layout is re-derived each time the page is shown.
    TabPage::showEvent(event);
    applyWidth();
}
