// The scenario tab on screen against the stand-in server: both sections and the grid at the
// widths that change it, the header at the width that changes it, catalogues without or with two
// orchestrators and an empty one, taps on cards and buttons, the credit dialogs with "去充值" and
// the account centre, the tab inside the home shell, and screenshots in both themes.
#include "app/router/app_router.h"
#include "data/config/agent_config.h"
#include "data/local/local_cache.h"
#include "data/network/settings_store.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/toast.h"
#include "features/chat/chat_page.h"
#include "features/credit/credit_providers.h"
#include "features/credit/pages/account_center_page.h"
#include "features/home/main_layout_page.h"
#include "features/home/shell_views.h"
#include "features/scenario/credit_gate_dialog.h"
#include "features/scenario/scenario_grid.h"
#include "features/scenario/scenario_page.h"
#include "features/scenario/scenario_widgets.h"
#include "screenshot.h"
#include "standin/chat_state.h"
#include "test_env.h"
#include "test_main.h"
#include "ui_fixtures.h"
#include "user_input.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

using standin::Reply;

namespace {

const QString kAgentsPath = QStringLiteral("/api/uc/agents");
const QString kOrchestrator = AgentConfig::orderedNames().first();

QList<Agent> standinAgents(testenv::TestEnv &env) {
    QList<Agent> out;
    for (const QJsonValue &v : env.server().state<standin::ChatState>().agents) out << Agent::fromJson(v.toObject());
    return out;
}

QStringList names(const QList<Agent> &agents) {
    QStringList out;
    for (const Agent &a : agents) out << a.name;
    return out;
}

// The stand-in's catalogue with the orchestrator taken out, or put in `times` times.
void scriptCatalogue(testenv::TestEnv &env, int orchestrators) {
    QJsonArray list;
    QJsonObject orchestrator;
    for (const QJsonValue &v : env.server().state<standin::ChatState>().agents) {
        if (v.toObject().value(QStringLiteral("name")).toString() == kOrchestrator)
            orchestrator = v.toObject();
        else
            list.append(v);
    }
    for (int i = 0; i < orchestrators; ++i) {
        QJsonObject o = orchestrator;
        o.insert(QStringLiteral("display_name"), QStringLiteral("投研总控 %1").arg(i + 1));
        list.insert(i * 2, o);
    }
    env.server().script("GET", kAgentsPath, Reply::envelope(QJsonObject{{QStringLiteral("agents"), list}}));
}

CreditBalanceStatus statusOf(double available) {
    return CreditBalanceStatus::leveled(available, 0, available, 10, 1);
}

// The page alone in a window of the given size, shown.
struct Shown {
    QWidget window;
    ScenarioPage *page;
    QList<Agent> chosen;

    explicit Shown(int width, int height = 760, ScenarioDeps deps = {}, AccountCenterOpener opener = {}) {
        window.setAutoFillBackground(true);
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        page = new ScenarioPage(std::move(deps), std::move(opener), &window);
        QObject::connect(page, &ScenarioTabView::agentSelected, page, [this](const Agent &a) { chosen << a; });
        col->addWidget(page);
        window.resize(width, height);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    AgentGridView *grid() const { return page->grid(); }
    bool loaded() const { return page->body() == page->sectionsPane() && grid()->model()->rowCount() > 0; }
    // A card's rectangle in the page's coordinates.
    QRect card(int row) const {
        const QRect r = grid()->cardRect(row);
        return QRect(grid()->viewport()->mapTo(page, r.topLeft()), r.size());
    }
    void clickCard(int row, bool onButton) {
        const QRect r = onButton ? grid()->chatRect(row) : grid()->cardRect(row).adjusted(8, 8, -100, -8);
        QVERIFY(r.isValid());
        QVERIFY(userinput::click(grid()->viewport(), {}, onButton ? r.center() : r.topLeft()));
    }
    CreditGateDialog *dialog() const {
        const auto shown = CreditGateDialog::shownIn(const_cast<QWidget *>(&window));
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    QStringList dialogButtons() const {
        QStringList out;
        for (QAbstractButton *b : dialog()->buttons()) out << b->text();
        return out;
    }
};

}  // namespace

class TestScenarioPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        ToastNotifier::instance().resetForTests();
        CurrentTabNotifier::instance().resetForTests();
        CreditStatusNotifier::instance().resetForTests();
        UserNotifier::instance().setUser(fixture::demoUser());
    }
    void cleanup() { UserNotifier::instance().clear(); }

    // The stand-in's catalogue: the orchestrator on its card, the others in the grid in the fixed
    // order with the unknown ones last, and the answer cached as it came.
    void catalogueFromServer() {
        testenv::TestEnv env;
        Shown s(1280);
        QTRY_VERIFY(s.loaded());
        const QList<Agent> served = standinAgents(env);
        QVERIFY(s.page->orchestratorSection()->isVisible());
        QCOMPARE(s.page->orchestratorHeader()->title(), QStringLiteral("总控调度智能体"));
        QCOMPARE(s.page->orchestratorHeader()->note(), QStringLiteral("统一调度各研究类智能体，提供端到端投研流水线"));
        QCOMPARE(s.page->orchestratorHeader()->count(), 1);
        QCOMPARE(s.page->orchestratorCard()->agent().name, kOrchestrator);
        QCOMPARE(s.page->researchHeader()->title(), QStringLiteral("研究类垂直智能体"));
        QCOMPARE(s.page->researchHeader()->note(), QStringLiteral("聚焦单一投研维度的专业智能体"));
        QCOMPARE(s.page->researchHeader()->count(), int(served.size()) - 1);
        QCOMPARE(s.grid()->model()->rowCount(), int(served.size()) - 1);
        int last = 0;
        for (int row = 0; row < s.grid()->model()->rowCount(); ++row) {
            const int index = AgentConfig::sortIndex(s.page->model()->at(row).agent.name);
            QVERIFY(index != 0);
            if (index < 0) {
                last = 1000;  // from here on, only unknown names
            } else {
                QVERIFY2(index > last, qPrintable(s.page->model()->at(row).agent.name));
                last = index;
            }
        }
        QCOMPARE(AgentConfig::sortIndex(s.page->model()->at(s.grid()->model()->rowCount() - 1).agent.name), -1);
        QCOMPARE(names(LocalCache::loadList<Agent>(QStringLiteral("cache_agents_10001"), &Agent::fromJson)),
                 names(served));
        QVERIFY(!LocalCache::isStale(QStringLiteral("cache_agents_10001")));
        // Shown names and icons.
        const AgentCardRow &first = s.page->model()->at(0);
        QCOMPARE(first.shownName, AgentConfig::displayName(first.agent.name, first.agent.displayName));
        QVERIFY(first.icon != 0);
    }

    // Columns, card proportions, the 12 gap and the 32 margin by the window's width; no card is
    // narrower than 270, so long agent names keep their room.
    void gridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("aspect");
        QTest::newRow("1540") << 1540 << 4 << 2.6;
        QTest::newRow("900: four would be too narrow") << 900 << 3 << 2.0;
        QTest::newRow("860: three would be too narrow") << 860 << 2 << 2.6;
        QTest::newRow("700: two") << 700 << 2 << 2.6;
        QTest::newRow("600: one") << 600 << 1 << 3.5;
        QTest::newRow("599") << 599 << 1 << 3.5;
    }
    void gridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, aspect);
        testenv::TestEnv env;
        Shown s(width);
        QTRY_VERIFY(s.loaded());
        // The columns follow the width once the layout has settled (a scroll bar may come and go first).
        QTRY_COMPARE(s.grid()->columns(), columns);
        // Laid out, with the scroll bar (when it shows) in the right margin.
        const auto rightMargin = [&] { return s.page->width() - s.card(columns - 1).right() - 1; };
        QTRY_VERIFY2(qAbs(rightMargin() - 32) <= 1, qPrintable(QString::number(rightMargin())));
        int inFirstRow = 0;
        for (int row = 0; row < s.grid()->model()->rowCount(); ++row)
            inFirstRow += s.card(row).top() == s.card(0).top();
        QCOMPARE(inFirstRow, columns);
        QVERIFY2(s.card(0).width() >= ScenarioRules::kMinCardWidth, qPrintable(QString::number(s.card(0).width())));
        const QRect c0 = s.card(0), c1 = s.card(1);
        QVERIFY2(qAbs(double(c0.width()) / c0.height() - aspect) < 0.05,
                 qPrintable(QStringLiteral("%1x%2").arg(c0.width()).arg(c0.height())));
        QCOMPARE(c0.left(), 32);
        if (columns > 1)
            QVERIFY(qAbs(c1.left() - c0.right() - 1 - 12) <= 1);
        else
            QCOMPARE(c1.top() - c0.bottom() - 1, 12);
        // The row ends at the right margin, the scroll bar (when shown) lying in it, as does the
        // orchestrator's card.
        const QRect end = s.card(columns - 1);
        QVERIFY2(qAbs(s.page->width() - end.right() - 1 - 32) <= 1, qPrintable(QString::number(end.right())));
        const QRect orch(s.page->orchestratorCard()->mapTo(s.page, QPoint(0, 0)), s.page->orchestratorCard()->size());
        QCOMPARE(orch.left(), 32);
        QVERIFY(qAbs(orch.right() - end.right()) <= 1);
    }

    // The wide header from 1000, the blue band below.
    void header_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("1000") << 1000 << true;
        QTest::newRow("999") << 999 << false;
    }
    void header() {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        testenv::TestEnv env;
        Shown s(width);
        QCOMPARE(s.page->desktopLayout(), desktop);
        QCOMPARE(s.page->desktopHeader()->isVisible(), desktop);
        QCOMPARE(s.page->band()->isVisible(), !desktop);
    }

    // Without the orchestrator only the research section shows; listed twice, it counts 2 on one
    // card and stays out of the grid.
    void orchestrators_data() {
        QTest::addColumn<int>("orchestrators");
        QTest::newRow("none") << 0;
        QTest::newRow("twice") << 2;
    }
    void orchestrators() {
        QFETCH(int, orchestrators);
        testenv::TestEnv env;
        scriptCatalogue(env, orchestrators);
        Shown s(1280);
        QTRY_VERIFY(s.loaded());
        const int research = int(standinAgents(env).size()) - 1;
        QCOMPARE(s.page->orchestratorSection()->isVisible(), orchestrators > 0);
        QCOMPARE(s.grid()->model()->rowCount(), research);
        QCOMPARE(s.page->researchHeader()->count(), research);
        QVERIFY(!names(ScenarioRules::sectionsOf(s.page->state().agents()).research).contains(kOrchestrator));
        for (int row = 0; row < research; ++row) QVERIFY(s.page->model()->at(row).agent.name != kOrchestrator);
        QCOMPARE(s.page->findChildren<OrchestratorCard *>().size(), 1);
        if (orchestrators > 0) {
            QCOMPARE(s.page->orchestratorHeader()->count(), 2);
            QCOMPARE(s.page->orchestratorCard()->text(), QStringLiteral("投研总控 1"));
        }
    }

    // Both lists empty: the empty state, and the cache overwritten with an empty list.
    void emptyCatalogue() {
        testenv::TestEnv env;
        LocalCache::saveList<Agent>(QStringLiteral("cache_agents_10001"), standinAgents(env));
        env.server().script("GET", kAgentsPath, Reply::envelope(QJsonObject{{QStringLiteral("agents"), QJsonArray()}}));
        Shown s(1280);
        QTRY_COMPARE(env.server().requestsTo(kAgentsPath).size(), 2);
        QTRY_COMPARE(s.page->body(), s.page->emptyPane());
        QVERIFY(LocalCache::loadObjects(QStringLiteral("cache_agents_10001")).isEmpty());
        QVERIFY(QFile::exists(env.supportFile(QStringLiteral("cache_agents_10001.json"))));
    }

    // A tap on a card, on its button or on the orchestrator's card chooses that agent with a toast.
    void tapsChoose() {
        testenv::TestEnv env;
        Shown s(1280);
        QTRY_VERIFY(s.loaded());
        s.clickCard(1, false);
        s.clickCard(0, true);
        QVERIFY(userinput::click(s.page->orchestratorCard(), {},
                                 s.page->orchestratorCard()->chatButtonRect().center().toPoint()));
        QVERIFY(userinput::click(s.page->orchestratorCard(), {}, QPoint(12, 12)));
        const QStringList expected{s.page->model()->at(1).agent.name, s.page->model()->at(0).agent.name, kOrchestrator,
                                   kOrchestrator};
        QTRY_COMPARE(names(s.chosen), expected);
        QCOMPARE(fixture::toasts().first(), QStringLiteral("已选择 ") + s.page->model()->at(1).shownName);
        QCOMPARE(fixture::toasts().size(), 4);
    }

    // "warning": "去充值" chooses nothing and opens the account centre through the page's opener
    // (the home shell's own page); "继续" chooses; Escape chooses nothing.
    void warningDialog() {
        testenv::TestEnv env;
        ScenarioDeps deps;
        deps.creditStatus = [] { return statusOf(5); };
        QList<QPointer<QWidget>> opened;
        Shown s(1280, 760, std::move(deps), [&opened](QWidget *context) { opened << context; });
        QTRY_VERIFY(s.loaded());
        s.clickCard(0, false);
        QTRY_VERIFY(s.dialog());
        QCOMPARE(s.dialog()->title(), QStringLiteral("积分余额不足"));
        QCOMPARE(s.dialog()->text(), QStringLiteral("余额不足 10，建议充值"));
        QCOMPARE(s.dialogButtons(), (QStringList{"取消", "去充值", "继续"}));
        QVERIFY(
            userinput::click(s.dialog()->button(QStringLiteral("去充值")), [&opened] { return !opened.isEmpty(); }));
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().data(), s.page);
        QVERIFY(s.chosen.isEmpty());
        QVERIFY(fixture::toasts().isEmpty());

        s.clickCard(0, true);
        QTRY_VERIFY(s.dialog());
        QVERIFY(userinput::pressKey(s.dialog(), Qt::Key_Escape, [&s] { return !s.dialog(); }));
        QTRY_VERIFY(!s.dialog());
        s.clickCard(0, true);
        QTRY_VERIFY(s.dialog());
        QVERIFY(userinput::click(s.dialog()->button(QStringLiteral("继续"))));
        QTRY_COMPARE(s.chosen.size(), 1);
        QCOMPARE(s.chosen.first().name, s.page->model()->at(0).agent.name);
        QCOMPARE(opened.size(), 1);
    }

    // "critical": the status's message or the fixed text; nothing is ever chosen; "去充值" opens
    // the account centre through the page's opener.
    void criticalDialog_data() {
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("message, 我知道了") << true << "我知道了"
                                           << "积分已耗尽，请充值后继续使用";
        QTest::newRow("no message, 去充值") << false << "去充值"
                                            << "您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。";
    }
    void criticalDialog() {
        QFETCH(bool, withMessage);
        QFETCH(QString, button);
        QFETCH(QString, text);
        testenv::TestEnv env;
        ScenarioDeps deps;
        deps.creditStatus = [withMessage] {
            CreditBalanceStatus st = statusOf(0);
            if (!withMessage) st.message.reset();
            return st;
        };
        QList<QWidget *> opened;
        Shown s(1280, 760, std::move(deps), [&opened](QWidget *context) { opened << context; });
        QTRY_VERIFY(s.loaded());
        s.clickCard(2, true);
        QTRY_VERIFY(s.dialog());
        QCOMPARE(s.dialog()->title(), QStringLiteral("积分不足"));
        QCOMPARE(s.dialog()->text(), text);
        QCOMPARE(s.dialogButtons(), (QStringList{"我知道了", "去充值"}));
        const bool recharge = button == u"去充值";
        QVERIFY(userinput::click(s.dialog()->button(button),
                                 [&] { return !s.dialog() && (!recharge || !opened.isEmpty()); }));
        QCOMPARE(opened, recharge ? QList<QWidget *>{s.page} : QList<QWidget *>{});
        QVERIFY(s.chosen.isEmpty());
        QVERIFY(fixture::toasts().isEmpty());
    }

    // In the home shell: the agent list loads after the shell's first frame, the tab is the real
    // page, built and loaded again when the tab is first switched to, and a chosen agent opens a
    // new chat with it.
    void insideTheShell() {
        testenv::TestEnv env;
        SettingsStore::setBool(QStringLiteral("privacy_agreed"), true);
        QStackedWidget host;
        AppRouter router(&host, [](const Route &) -> QWidget * { return new QLabel(QStringLiteral("login")); });
        QWidget window;
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto *shell = new MainLayoutPage(router, &window);
        col->addWidget(shell);
        window.resize(1540, 860);  // the window's first size
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        const auto lists = [&] { return env.server().requestsTo(kAgentsPath).size(); };
        QTRY_COMPARE(lists(), 1);
        shell->state().nav(PageKey::scenario);
        auto *page = qobject_cast<ScenarioPage *>(shell->pageStack()->widget(pageIndex(PageKey::scenario)));
        QVERIFY(page);
        QTRY_VERIFY(page->model()->rowCount() > 0);
        QTRY_COMPARE(lists(), 2);
        QCOMPARE(shell->pageStack()->currentWidget(), static_cast<QWidget *>(page));
        QApplication::processEvents();
        screenshot::save(window.grab().toImage(), QStringLiteral("scenario_in_shell_light"));
        const Agent picked = page->model()->at(0).agent;
        QVERIFY(userinput::click(page->grid()->viewport(), {}, page->grid()->chatRect(0).center()));
        QTRY_COMPARE(shell->pageStack()->currentIndex(), pageIndex(PageKey::chat));
        auto *chat = qobject_cast<ChatPage *>(shell->chatPage());
        QVERIFY(chat && chat->session());
        QCOMPARE(chat->session()->inputs().agentName, std::optional<QString>(picked.name));
        QVERIFY2(fixture::toasts().contains(QStringLiteral("已选择 ") + page->model()->at(0).shownName),
                 qPrintable(fixture::toasts().join(QLatin1Char('|'))));
    }

    // The wheel over the grid scrolls the page.
    void wheelOverGridScrolls() {
        testenv::TestEnv env;
        Shown s(599, 600);
        QTRY_VERIFY(s.loaded());
        QScrollBar *bar = s.page->sectionsPane()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        const QPoint at = s.grid()->cardRect(0).center();
        QWheelEvent wheel(at, s.grid()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);  // as from the window system: it propagates
        QApplication::sendEvent(s.grid()->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
    }

    // Pictures of the grid at three widths in both themes (a card hovered), the loading and empty
    // states, and both credit dialogs.
    void screenshots() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env;
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            screenshot::applyTheme(b);
            const QString tone = b == Brightness::light ? QStringLiteral("_light") : QStringLiteral("_dark");
            for (const int width : {1280, 800, 560}) {
                auto *s = new Shown(width, 760);
                QTRY_VERIFY(s->loaded());
                QTRY_VERIFY(s->grid()->cardRect(1).isValid());
                QTest::mouseMove(s->grid()->viewport(), s->grid()->cardRect(1).center());
                QTRY_COMPARE(s->grid()->hoverLevel(1), 1.0);
                QApplication::processEvents();
                screenshot::save(s->window.grab().toImage(), QStringLiteral("scenario_%1").arg(width) + tone);
                if (width == 1280) {
                    QTest::mouseMove(s->page->orchestratorCard(), QPoint(40, 40));
                    QTRY_COMPARE(s->page->orchestratorCard()->hoverLevel(), 1.0);
                    QApplication::processEvents();
                    const QRect top(QPoint(0, 0), QSize(s->page->width(), 360));
                    screenshot::save(s->window.grab(top).toImage(),
                                     QStringLiteral("scenario_orchestrator_hover") + tone);
                }
                delete s;
            }
            {
                ScenarioDeps deps;
                deps.startOnFirstFrame = false;
                Shown s(1280, 520, std::move(deps));
                QApplication::processEvents();
                screenshot::save(s.window.grab().toImage(), QStringLiteral("scenario_loading") + tone);
            }
            {
                env.server().script("GET", kAgentsPath,
                                    Reply::envelope(QJsonObject{{QStringLiteral("agents"), QJsonArray()}}));
                Shown s(800, 520);
                QTRY_COMPARE(s.page->body(), s.page->emptyPane());
                screenshot::save(s.window.grab().toImage(), QStringLiteral("scenario_empty") + tone);
                env.server().clearScripts();
            }
            for (const double available : {5.0, 0.0}) {
                ScenarioDeps deps;
                deps.creditStatus = [available] { return statusOf(available); };
                Shown s(1280, 760, std::move(deps));
                QTRY_VERIFY(s.loaded());
                s.clickCard(0, false);
                QTRY_VERIFY(s.dialog());
                QApplication::processEvents();
                screenshot::save(
                    s.window.grab().toImage(),
                    QString::fromLatin1(available > 0 ? "scenario_low_credit" : "scenario_exhausted") + tone);
                if (available == 0.0) {
                    QVERIFY(userinput::pressKey(s.dialog(), Qt::Key_Escape, [&s] { return !s.dialog(); }));
                    QTRY_VERIFY(!s.dialog());
                    continue;
                }
                // "去充值": the account centre over the tab.
                QVERIFY(userinput::click(s.dialog()->button(QStringLiteral("去充值"))));
                AccountCenterPage *centre = nullptr;
                QTRY_VERIFY(centre = s.window.findChild<AccountCenterPage *>());
                QApplication::processEvents();
                screenshot::save(s.window.grab().toImage(), QStringLiteral("scenario_account_centre") + tone);
                QVERIFY(userinput::click(centre->closeButton()));
                QTRY_VERIFY(!s.window.findChild<AccountCenterPage *>());
            }
        }
        screenshot::applyTheme(Brightness::light);
    }
};

MIREL_TEST_MAIN(TestScenarioPage)
#include "tst_scenario_page.moc"
