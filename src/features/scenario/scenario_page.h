#pragma once

// "智能体": the agent catalogue, the orchestrating agent on a wide card of its own and the research
// agents in a grid. A tap on an agent goes through the credit gate and hands the agent to the home
// shell. The state lives in ScenarioState; this page draws it and forwards taps.

#include "features/home/shell_views.h"
#include "features/scenario/scenario_account_center.h"
#include "features/scenario/scenario_state.h"

class AgentGridView;
class AgentListModel;
class OrchestratorCard;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ScenarioBand;
class ScenarioDesktopHeader;
class SectionHeader;

class ScenarioPage : public ScenarioTabView {
    Q_OBJECT
public:
    // `openAccountCenter` shows the account centre for "去充值" (default: openScenarioAccountCenter,
    // the home shell's own page). Dialogs and the account centre in `deps` win over the page's.
    explicit ScenarioPage(ScenarioDeps deps = {}, AccountCenterOpener openAccountCenter = {},
                          QWidget *parent = nullptr);

    QCoro::Task<> refreshIfStale() override;
    ScenarioState &state() const { return *state_; }

    // ---- views, for tests ----
    bool desktopLayout() const { return desktop_; }
    QWidget *desktopHeader() const;
    QWidget *band() const;
    QWidget *body() const;  // the shown body: the spinner, the sections or the empty state
    QWidget *emptyPane() const { return emptyPane_; }
    QScrollArea *sectionsPane() const { return scroll_; }
    QWidget *orchestratorSection() const { return orchestratorSection_; }
    SectionHeader *orchestratorHeader() const { return orchestratorHeader_; }
    SectionHeader *researchHeader() const { return researchHeader_; }
    OrchestratorCard *orchestratorCard() const { return orchestratorCard_; }
    AgentGridView *grid() const { return grid_; }
    AgentListModel *model() const { return model_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillDefaultDeps(ScenarioDeps &deps, AccountCenterOpener openAccountCenter);
    QWidget *buildBody();
    void buildSections();
    void addOrchestratorSection(QWidget *content, QVBoxLayout *col);
    void addResearchSection(QWidget *content, QVBoxLayout *col);
    void sync();
    void applyWidth();
    void choose(const Agent &agent);
    void fitScrollBar();

    ScenarioState *state_;
    ScenarioDesktopHeader *desktopHeader_;
    ScenarioBand *band_;
    QStackedWidget *body_;
    QWidget *loadingPane_;
    QWidget *emptyPane_;
    QScrollArea *scroll_;
    QLayout *sectionsLayout_;
    QWidget *orchestratorSection_;
    SectionHeader *orchestratorHeader_;
    SectionHeader *researchHeader_;
    OrchestratorCard *orchestratorCard_;
    AgentListModel *model_;
    AgentGridView *grid_;
    bool desktop_ = true;
};
