// The fixed agent order and the icon lookup.
#include "data/config/agent_config.h"
#include "data/config/agent_icons.h"
#include "test_main.h"

#include <QtTest>

// Checks AgentConfig's fixed order of agent names, its display-name choice, and how AgentIcons
// picks an icon from a name and a description.
class TestAgentConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Matching is exact and case-sensitive: the orchestrator is first (0) and the portfolio agent
    // last (7), while a lower-case copy of a known name, an unknown name and an empty name all get
    // -1.
    void sortIndex_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("orchestrator") << QStringLiteral("Investment-Research-Agent-Orchestrator") << 0;
        QTest::newRow("portfolio") << QStringLiteral("Portfolio-Risk-Performance-Attribution-Agent") << 7;
        QTest::newRow("lower case is unknown") << QStringLiteral("investment-research-agent-orchestrator") << -1;
        QTest::newRow("unknown") << QStringLiteral("Macro-Policy-Watcher") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void sortIndex() {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(AgentConfig::sortIndex(name), index);
    }

    // Known names go to the front in the fixed order, and unknown names follow in the order they
    // came in.
    void sortKeepsUnknownOrder() {
        const QStringList input{QStringLiteral("X"), QStringLiteral("Portfolio-Risk-Performance-Attribution-Agent"),
                                QStringLiteral("Y"), QStringLiteral("Investment-Research-Agent-Orchestrator")};
        // The key function maps an element to the name that is ranked, so the same template sorts
        // plain strings here and Agent records by name in the server test.
        const QStringList sorted = AgentConfig::sort<QString>(input, [](const QString &s) { return s; });
        QCOMPARE(sorted, (QStringList{QStringLiteral("Investment-Research-Agent-Orchestrator"),
                                      QStringLiteral("Portfolio-Risk-Performance-Attribution-Agent"),
                                      QStringLiteral("X"), QStringLiteral("Y")}));
        // sort returns a new list, so the caller's list keeps its original order.
        QCOMPARE(input.first(), QStringLiteral("X"));  // the input is left alone

        // The known names are reversed and then A and B are put in front, giving A, B, then the
        // names from index 7 down to 0; a sort that kept input order would fail the first
        // comparison.
        QStringList all = AgentConfig::orderedNames();
        std::reverse(all.begin(), all.end());
        all.prepend(QStringLiteral("B"));
        all.prepend(QStringLiteral("A"));
        const QStringList back = AgentConfig::sort<QString>(all, [](const QString &s) { return s; });
        // The first eight entries must come back as orderedNames(), and the two unknown names
        // after them in input order, A before B.
        QCOMPARE(back.mid(0, 8), AgentConfig::orderedNames());
        QCOMPARE(back.mid(8), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    // A non-empty second argument wins even when it is only a space; only an empty one falls back
    // to the name.
    void displayName() {
        QCOMPARE(AgentConfig::displayName(QStringLiteral("Name"), QString()), QStringLiteral("Name"));
        QCOMPARE(AgentConfig::displayName(QStringLiteral("Name"), QStringLiteral(" ")), QStringLiteral(" "));
        QCOMPARE(AgentConfig::displayName(QStringLiteral("Name"), QStringLiteral("投研总控")),
                 QStringLiteral("投研总控"));
    }

    // The lookup tries an exact built-in name first, ahead of any keyword, then searches a keyword
    // table in entry order over the name and the description, ignoring case.
    void getIcon_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("icon");
        QTest::newRow("built-in by exact name")
            << QStringLiteral("Fundamental-Equity-Research-Agent") << QString() << 57686;
        QTest::newRow("built-in beats keywords")
            << QStringLiteral("Multi-factor-Stock-Selection-Strategy-Agent") << QStringLiteral("量化") << 58492;
        // The lower-case name is not a built-in, so it gets an icon only through the keyword path.
        QTest::newRow("built-in name in other case uses keywords")
            << QStringLiteral("technical-analysis-trading-agent") << QString() << 60076;
        // This name matches keywords from entries 8 and 22, and the earlier entry decides the
        // icon.
        QTest::newRow("量化择时: entry 8 before 22") << QStringLiteral("量化择时") << QString() << 58680;
        QTest::newRow("Flow Monitor: entry 3 before 21") << QStringLiteral("Flow Monitor") << QString() << 60058;
        // The name alone matches nothing, so the icon comes from a keyword in the description.
        QTest::newRow("description counts") << QStringLiteral("小助") << QStringLiteral("跟踪行业景气") << 57602;
        // Keywords match as substrings: "ai" inside "Detail" is enough.
        QTest::newRow("ai inside a word") << QStringLiteral("Detail") << QString() << 59214;
        QTest::newRow("upper case keyword in text") << QStringLiteral("RISK Lens") << QString() << 58380;
        QTest::newRow("nothing matches") << QStringLiteral("Zebra") << QStringLiteral("斑马") << 59042;
        // Empty name and description give kDefaultIcon.
        QTest::newRow("empty") << QString() << QString() << AgentIcons::kDefaultIcon;
    }
    void getIcon() {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(int, icon);
        QCOMPARE(AgentIcons::getIcon(name, description), icon);
    }

    // Each built-in name, in its fixed order and with no description, maps to a distinct icon, so
    // this list must follow orderedNames() index for index.
    void everyBuiltInHasItsOwnIcon() {
        const QList<int> expected{60248, 57344, 57686, 60076, 57602, 58680, 58492, 59216};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(AgentIcons::getIcon(AgentConfig::orderedNames()[i], QString()), expected[i]);
    }
};

MIREL_TEST_MAIN(TestAgentConfig)
#include "tst_agent_config.moc"
