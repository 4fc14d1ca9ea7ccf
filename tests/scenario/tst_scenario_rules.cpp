// The scenario tab's rules: the two sections of a catalogue, the grid by the window's width and
// the cells it gives, the cache key and the texts of the toast and the credit dialogs.
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_rules.h"
#include "scenario_fakes.h"
#include "test_main.h"

#include <QtTest>

using namespace scfake;

// Checks the scenario tab's pure rules through their results: the sections of a list, the grid
// bands, fitted grids, the cell size of AgentGridView, the cache key, the texts, and which change
// signals AgentListModel sends.
class TestScenarioRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the listed names, how many of them are the orchestrator, and the research
    // names in the order sectionsOf must return: the fixed order first, then unknown names as
    // listed.
    void sections_data() {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("orchestrators");
        QTest::addColumn<QStringList>("research");
        const QString macro = QStringLiteral("Macro-Policy-Watcher"), other = QStringLiteral("Another-Agent");
        QTest::newRow("no orchestrator: research only")
            << QStringList{kTechnical, kFundamental} << 0 << QStringList{kFundamental, kTechnical};
        // Every orchestrator entry is counted, yet none of them enters the research list.
        QTest::newRow("orchestrator twice: count 2, not in the grid")
            << QStringList{kOrchestrator, kTechnical, kOrchestrator} << 2 << QStringList{kTechnical};
        // Sentiment is put before technical by the fixed order, while the two unknown names follow
        // in their listed order.
        QTest::newRow("outside the fixed order: at the end, as listed")
            << QStringList{macro, kTechnical, other, kSentiment} << 0
            << QStringList{kSentiment, kTechnical, macro, other};
        QTest::newRow("only the orchestrator") << QStringList{kOrchestrator} << 1 << QStringList{};
        QTest::newRow("empty") << QStringList{} << 0 << QStringList{};
        // The fixed order is exact: a name in another case is not the orchestrator.
        QTest::newRow("case matters") << QStringList{kOrchestrator.toLower()} << 0
                                      << QStringList{kOrchestrator.toLower()};
    }
    void sections() {
        QFETCH(QStringList, listed);
        QFETCH(int, orchestrators);
        QFETCH(QStringList, research);
        const ScenarioRules::Sections s = ScenarioRules::sectionsOf(agents(listed));
        QCOMPARE(s.orchestratorCount, orchestrators);
        // The card's orchestrator is present exactly when at least one was counted.
        QCOMPARE(s.orchestrator.has_value(), orchestrators > 0);
        QCOMPARE(names(s.research), research);
    }

    // The card shows the first orchestrator in the list.
    void firstOrchestratorIsShown() {
        // Two orchestrators told apart only by display name, with another agent between them.
        const QList<Agent> list{agent(kOrchestrator, QStringLiteral("第一个")), agent(kTechnical),
                                agent(kOrchestrator, QStringLiteral("第二个"))};
        const ScenarioRules::Sections s = ScenarioRules::sectionsOf(list);
        QCOMPARE(s.orchestrator->displayName, QStringLiteral("第一个"));
    }

    // Both edges of each band are listed: 900 and up gives four columns at 2.6, 600 to 899 three
    // at 2.0, below 600 one at 3.5, with 0 as the lowest width.
    void grid_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        QTest::newRow("1540") << 1540 << 4 << 2.6;
        QTest::newRow("900") << 900 << 4 << 2.6;
        QTest::newRow("899") << 899 << 3 << 2.0;
        QTest::newRow("600") << 600 << 3 << 2.0;
        QTest::newRow("599") << 599 << 1 << 3.5;
        QTest::newRow("0") << 0 << 1 << 3.5;
    }
    void grid() {
        QFETCH(int, windowWidth);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        QCOMPARE(ScenarioRules::gridFor(windowWidth), (ScenarioRules::GridSpec{columns, aspect}));
    }

    // Fewer columns than the window's band when a card would be narrower than 270 (a cell of 282).
    void fitGrid_data() {
        QTest::addColumn<int>("bandColumns");
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        // Four cells of 282 need 4 × 282 = 1128 pixels; at 1127 only three fit, and the fitted
        // spec takes the three-column aspect 2.0 rather than the band's 2.6.
        QTest::newRow("four fit") << 4 << 1128 << 4 << 2.6;
        QTest::newRow("four, a pixel short") << 4 << 1127 << 3 << 2.0;
        QTest::newRow("three fit") << 3 << 846 << 3 << 2.0;
        // With 845 pixels three cells (846) do not fit, so two columns with aspect 2.6 are used.
        QTest::newRow("three, a pixel short") << 3 << 845 << 2 << 2.6;
        QTest::newRow("two fit") << 3 << 564 << 2 << 2.6;
        QTest::newRow("one") << 3 << 563 << 1 << 3.5;
        // A band of one never grows, however wide the view.
        QTest::newRow("wide view, band of one") << 1 << 1400 << 1 << 3.5;
        QTest::newRow("no width") << 4 << 0 << 1 << 3.5;
    }
    void fitGrid() {
        QFETCH(int, bandColumns);
        QFETCH(int, viewWidth);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        // Windows of 1540, 600 and 0 pick the bands of four, three and one columns, which the next
        // line checks.
        const ScenarioRules::GridSpec band =
            bandColumns == 4 ? ScenarioRules::gridFor(1540) : ScenarioRules::gridFor(bandColumns == 3 ? 600 : 0);
        QCOMPARE(band.columns, bandColumns);
        QCOMPARE(ScenarioRules::fitGrid(band, viewWidth), (ScenarioRules::GridSpec{columns, aspect}));
    }

    // A cell holds a card and a gap of 12; the card keeps the grid's aspect ratio.
    void cells_data() {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QSize>("cell");
        // Four columns at 1228: a cell of 306 less the gap leaves a card of 294, and 294 / 2.6 ≈
        // 113 high, so the cell is 113 + 12.
        QTest::newRow("4 columns") << 1228 << 1540 << QSize(306, 113 + 12);
        QTest::newRow("3 columns") << 548 << 600 << QSize(182, 85 + 12);
        // One column at 547: a card of 546 − 12 = 534, and 534 / 3.5 ≈ 152.6 comes out as 153, so
        // the height is rounded rather than cut.
        QTest::newRow("1 column") << 547 << 599 << QSize(546, 153 + 12);
        // A view of 2 over four columns leaves no room for a card; the width is held at 1 and only
        // the 12-pixel gap remains as height.
        QTest::newRow("too narrow for a card") << 2 << 1540 << QSize(1, 12);
    }
    void cells() {
        QFETCH(int, viewWidth);
        QFETCH(int, windowWidth);
        QFETCH(QSize, cell);
        QCOMPARE(AgentGridView::cellFor(viewWidth, ScenarioRules::gridFor(windowWidth)), cell);
    }

    void cacheKey() {
        // A null user id falls back to the "default" key.
        QCOMPARE(ScenarioRules::cacheKey(QString()), QStringLiteral("cache_agents_default"));
        QCOMPARE(ScenarioRules::cacheKey(QStringLiteral("10001")), QStringLiteral("cache_agents_10001"));
    }

    void texts() {
        QCOMPARE(ScenarioRules::selectedToast(agent(kTechnical, QStringLiteral("技术分析与交易"))),
                 QStringLiteral("已选择 技术分析与交易"));
        // With only a name passed to agent, the toast carries that name.
        QCOMPARE(ScenarioRules::selectedToast(agent(kTechnical)), QStringLiteral("已选择 ") + kTechnical);
        QCOMPARE(ScenarioRules::lowCreditText(QStringLiteral("余额不足 10，建议充值")),
                 QStringLiteral("余额不足 10，建议充值"));
        // Without a message from the credit status the fixed two-line text is used; a message is
        // shown as it is.
        QCOMPARE(ScenarioRules::lowCreditText(std::nullopt),
                 QStringLiteral("您的积分余额较低，可能影响后续使用。\n建议充值后继续使用。"));
        QCOMPARE(ScenarioRules::exhaustedText(QStringLiteral("积分已耗尽，请充值后继续使用")),
                 QStringLiteral("积分已耗尽，请充值后继续使用"));
        QCOMPARE(ScenarioRules::exhaustedText(std::nullopt),
                 QStringLiteral("您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。"));
    }

    // The grid's model announces only what changed.
    void modelTouchesOnlyChangedRows() {
        AgentListModel model;
        model.setAgents(agents({kSentiment, kFundamental, kTechnical}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        QList<Agent> next = agents({kSentiment, kFundamental, kTechnical});
        next[1].description = QStringLiteral("新的说明");
        model.setAgents(next);
        QCOMPARE(changed.size(), 1);
        // The first argument of dataChanged is the top-left index, so its row names the edited
        // agent.
        QCOMPARE(changed.first().first().toModelIndex().row(), 1);
        QCOMPARE(inserted.size() + removed.size(), 0);

        model.setAgents(agents({kSentiment, kTechnical}));
        QCOMPARE(removed.size(), 1);
        // rowsRemoved carries (parent, first, last); the first removed row is 1, where fundamental
        // stood.
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1), AgentListModel::NameRole).toString(), kTechnical);
    }
};

MIREL_TEST_MAIN(TestScenarioRules)
#include "tst_scenario_rules.moc"
