// What the chat page shows for a session state: its state, the header counts and chip, the
// mode tabs, the agent handed to the input, and the credit banner, gate and dialog text.

#include "data/config/agent_icons.h"
#include "features/chat/chat_page_rules.h"
#include "test_main.h"

#include <QTest>

namespace rules = chat_page_rules;
using Opt = std::optional<QString>;

// Registering these types with the meta-type system lets QTest::addColumn and QFETCH carry them
// through the data tables; BannerLevel is not registered, so its column holds an int instead.
Q_DECLARE_METATYPE(rules::PageState)
Q_DECLARE_METATYPE(ChatMode)
Q_DECLARE_METATYPE(Opt)

namespace {

// Builds a message with only the role and streaming flag set, which are the only fields the header
// counts read in these rows.
ChatMessage bubble(const char *role, bool streaming = false) {
    ChatMessage message;
    message.role = QString::fromLatin1(role);
    message.streaming = streaming;
    return message;
}

// A null pointer gives nullopt and "" gives an engaged empty string, so the rows can check that
// the rules treat absent and empty values alike.
Opt text(const char *value) {
    return value ? Opt(QString::fromUtf8(value)) : std::nullopt;
}

// The level, message and loading flag are set after leveled(...) builds the status, so each row
// controls exactly the fields the banner and gate read.
CreditBalanceStatus status(const char *level, double available, const char *message, bool loading = false) {
    CreditBalanceStatus s = CreditBalanceStatus::leveled(available, 0, available, 10, 1);
    s.status = QString::fromLatin1(level);
    s.message = text(message);
    s.loading = loading;
    return s;
}

}  // namespace

// Each test pairs a _data table with a slot that fetches one row and compares the rule's result
// with the expected columns.
class TstChatPageRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The flags are checked in the order loading, error, empty: the first row has all three set
    // and still expects loading.
    void pageState_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<rules::PageState>("state");
        QTest::addColumn<bool>("tabsWithoutAgent");
        QTest::newRow("loading wins over an error") << true << true << true << rules::PageState::loading << false;
        QTest::newRow("error, rows kept") << false << true << false << rules::PageState::error << false;
        QTest::newRow("empty: welcome") << false << false << true << rules::PageState::welcome << true;
        QTest::newRow("rows: conversation") << false << false << false << rules::PageState::conversation << false;
    }
    // For every page state, the mode tabs are shown only when there is no agent name, and only in
    // the welcome state.
    void pageState() {
        QFETCH(bool, loading);
        QFETCH(bool, error);
        QFETCH(bool, empty);
        QFETCH(rules::PageState, state);
        QFETCH(bool, tabsWithoutAgent);
        QCOMPARE(rules::pageState(loading, error, empty), state);
        QCOMPARE(rules::showsModeTabs(state, std::nullopt), tabsWithoutAgent);
        // An engaged empty name must behave exactly like nullopt.
        QCOMPARE(rules::showsModeTabs(state, Opt(QString())), tabsWithoutAgent);  // an empty name is none
        QVERIFY(!rules::showsModeTabs(state, Opt(QStringLiteral("industry_researcher"))));
    }

    // Streaming answers are not counted; users' bubbles always are.
    void headerCounts_data() {
        // An empty text is expected only when both counts are zero; a single user bubble already
        // gives "1 条对话 · 0 条回复".
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QList<ChatMessage>{} << QString();
        QTest::newRow("only a placeholder") << QList<ChatMessage>{bubble("assistant", true)} << QString();
        QTest::newRow("a question waiting")
            << QList<ChatMessage>{bubble("user"), bubble("assistant", true)} << QStringLiteral("1 条对话 · 0 条回复");
        // Trace: three user bubbles count 3; of the three assistant bubbles the streaming one is
        // skipped, leaving 2.
        QTest::newRow("three questions, two answers, one streaming")
            << QList<ChatMessage>{bubble("user"),      bubble("assistant"), bubble("user"),
                                  bubble("assistant"), bubble("user"),      bubble("assistant", true)}
            << QStringLiteral("3 条对话 · 2 条回复");
        // System and tool roles add to neither count, but one finished assistant bubble is enough
        // to make the text non-empty.
        QTest::newRow("other roles ignored")
            << QList<ChatMessage>{bubble("system"), bubble("tool"), bubble("assistant")}
            << QStringLiteral("0 条对话 · 1 条回复");
    }
    // The counts are only checked through countsText, so this one comparison covers both counting
    // and formatting.
    void headerCounts() {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(QString, text);
        QCOMPARE(rules::countsText(rules::headerCounts(messages)), text);
    }

    void headerChipAndInput_data() {
        QTest::addColumn<ChatMode>("mode");
        QTest::addColumn<Opt>("agentName");
        QTest::addColumn<Opt>("displayName");
        QTest::addColumn<Opt>("restoredName");
        QTest::addColumn<Opt>("restoredDisplay");
        // When this column is 0, the expected code point is taken from AgentIcons for the agent's
        // name instead of being written into the row.
        QTest::addColumn<int>("icon");  // 0: the agent's icon
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<Opt>("inputName");
        QTest::addColumn<Opt>("inputDisplay");
        // With no agent at all, the chip depends on the mode alone: professional is not gold and
        // agent mode is gold.
        QTest::newRow("quick answer") << ChatMode::professional << text(nullptr) << text(nullptr) << text(nullptr)
                                      << text(nullptr) << 57704 << "速答" << false << text(nullptr) << text(nullptr);
        QTest::newRow("deep, gold") << ChatMode::agent << text(nullptr) << text(nullptr) << text(nullptr)
                                    << text(nullptr) << 58364 << "深度" << true << text(nullptr) << text(nullptr);
        // An empty agent name gives the plain mode chip and a null input name, but the page's
        // display name still reaches the input.
        QTest::newRow("empty agent name is a plain chat")
            << ChatMode::agent << text("") << text("研究员") << text(nullptr) << text(nullptr) << 58364 << "深度"
            << true << text(nullptr) << text("研究员");
        // A page agent overrides the restored one, and an agent chip is never gold, even in agent
        // mode.
        QTest::newRow("page agent with display name")
            << ChatMode::agent << text("Flow Monitor") << text("资金流监控") << text("Other") << text("其他") << 0
            << "资金流监控" << false << text("Flow Monitor") << text("资金流监控");
        // An empty page display name falls back to the restored display name, while the input
        // keeps the page's own agent name.
        QTest::newRow("page agent without display name takes the restored one")
            << ChatMode::agent << text("Flow Monitor") << text("") << text("Other") << text("其他") << 0 << "其他"
            << false << text("Flow Monitor") << text("其他");
        QTest::newRow("restored agent only")
            << ChatMode::agent << text(nullptr) << text(nullptr) << text("量化择时") << text("择时助手") << 0
            << "择时助手" << false << text("量化择时") << text("择时助手");
        // With no display name, the restored name serves as both label and input display name; the
        // mode does not affect an agent chip.
        QTest::newRow("restored agent without display name")
            << ChatMode::professional << text(nullptr) << text(nullptr) << text("量化择时") << text(nullptr) << 0
            << "量化择时" << false << text("量化择时") << text("量化择时");
    }
    // The chip and the input agent are built from the same AgentNames, so each row checks both
    // results from one set of inputs.
    void headerChipAndInput() {
        QFETCH(ChatMode, mode);
        QFETCH(Opt, agentName);
        QFETCH(Opt, displayName);
        QFETCH(Opt, restoredName);
        QFETCH(Opt, restoredDisplay);
        QFETCH(int, icon);
        QFETCH(QString, label);
        QFETCH(bool, gold);
        QFETCH(Opt, inputName);
        QFETCH(Opt, inputDisplay);
        rules::AgentNames names;
        names.agentName = agentName;
        names.agentDisplayName = displayName;
        names.restoredName = restoredName;
        names.restoredDisplayName = restoredDisplay;
        const rules::HeaderChip chip = rules::headerChip(mode, names);
        // Every row with icon 0 has either a non-empty page name or an engaged restored name, so
        // the dereference of restoredName is only reached when it holds a value.
        const int expectedIcon =
            icon ? icon : AgentIcons::getIcon(agentName && !agentName->isEmpty() ? *agentName : *restoredName, {});
        QCOMPARE(chip.codePoint, expectedIcon);
        QCOMPARE(chip.label, label);
        QCOMPARE(chip.gold, gold);
        const rules::InputAgent agent = rules::inputAgent(names);
        QCOMPARE(agent.name, inputName);
        QCOMPARE(agent.displayName, inputDisplay);
    }

    // The page's prompt, else the one looked up for its agent, else the restored agent's.
    void defaultPrompt_data() {
        // An empty prompt counts as none at each step, so "" on the page falls to the resolved
        // prompt, and an empty resolved prompt with no restored one gives nullopt.
        QTest::addColumn<Opt>("page");
        QTest::addColumn<Opt>("resolved");
        QTest::addColumn<Opt>("restored");
        QTest::addColumn<Opt>("shown");
        QTest::newRow("page") << text("页") << text("查") << text("恢") << text("页");
        QTest::newRow("resolved") << text("") << text("查") << text("恢") << text("查");
        QTest::newRow("restored") << text(nullptr) << text(nullptr) << text("恢") << text("恢");
        QTest::newRow("none") << text(nullptr) << text("") << text(nullptr) << text(nullptr);
    }
    // Only the three prompt fields are set; the default prompt is read from inputAgent, not from a
    // separate rule.
    void defaultPrompt() {
        QFETCH(Opt, page);
        QFETCH(Opt, resolved);
        QFETCH(Opt, restored);
        QFETCH(Opt, shown);
        rules::AgentNames names;
        names.agentDefaultPrompt = page;
        names.resolvedDefaultPrompt = resolved;
        names.restoredDefaultPrompt = restored;
        QCOMPARE(rules::inputAgent(names).defaultPrompt, shown);
    }

    // Each mode maps to one fixed description string.
    void modeTexts() {
        QCOMPARE(rules::modeDescription(ChatMode::professional),
                 QStringLiteral("专业大模型，调用 MCP 直接给出答案，适合快速咨询。"));
        QCOMPARE(rules::modeDescription(ChatMode::agent),
                 QStringLiteral("超能智能体，带规划与子智能体多步骤推理，适合复杂投研与长任务。"));
    }

    void creditBanner_data() {
        // The level is compared as an int because BannerLevel has no registered meta-type for a
        // column.
        QTest::addColumn<CreditBalanceStatus>("status");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("available");
        using L = rules::BannerLevel;
        // Loading suppresses the banner even at the critical level.
        QTest::newRow("loading shows nothing") << status("critical", 0, nullptr, true) << int(L::none) << ""
                                               << "";
        QTest::newRow("normal") << status("normal", 50, "余额充足") << int(L::none) << ""
                                << "";
        // A level string that is neither critical nor warning shows no banner.
        QTest::newRow("unknown level") << status("frozen", 0, nullptr) << int(L::none) << ""
                                       << "";
        QTest::newRow("critical, default text")
            << status("critical", 0.4, nullptr) << int(L::critical) << "积分已耗尽，已暂停所有模型执行"
            << "";
        // A critical banner with a null or empty message shows the default text and leaves
        // available empty.
        QTest::newRow("critical, empty message is none")
            << status("critical", 0.4, "") << int(L::critical) << "积分已耗尽，已暂停所有模型执行"
            << "";
        QTest::newRow("critical, own message")
            << status("critical", 0, "账户已冻结") << int(L::critical) << "账户已冻结"
            << "";
        // Available is shown with one decimal: 3.456 rounds to "3.5", and 8 is padded to "8.0".
        QTest::newRow("warning, 3.456 shows 3.5")
            << status("warning", 3.456, nullptr) << int(L::warning) << "积分余额不足，建议尽快充值"
            << "可用: 3.5";
        QTest::newRow("warning, own message, whole number")
            << status("warning", 8, "请尽快充值") << int(L::warning) << "请尽快充值"
            << "可用: 8.0";
    }
    // Level, text and available are all compared, so a row also checks that critical and none
    // banners leave available empty.
    void creditBanner() {
        QFETCH(CreditBalanceStatus, status);
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(QString, available);
        const rules::Banner banner = rules::creditBanner(status);
        QCOMPARE(int(banner.level), level);
        QCOMPARE(banner.text, text);
        QCOMPARE(banner.available, available);
    }

    // The gate passes the level and the message on as they are; the dialog falls back to two lines.
    void creditGateAndDialog() {
        // With a null message, the gate's message is an empty QString rather than a default text.
        const CreditGate critical = rules::creditGate(status("critical", 0, nullptr));
        QCOMPARE(critical.status, QStringLiteral("critical"));
        QCOMPARE(critical.message, QString());
        QCOMPARE(rules::creditGate(status("warning", 3, "快充值")).message, QStringLiteral("快充值"));
        // Only an empty text is replaced by the two-line default; any other text is returned
        // unchanged.
        QCOMPARE(rules::exhaustedText(QString()),
                 QStringLiteral("您的积分已耗尽，无法继续使用模型服务。\n请充值后重试。"));
        QCOMPARE(rules::exhaustedText(QStringLiteral("余额为 0")), QStringLiteral("余额为 0"));
    }
};

// The .moc include that follows is required because this .cpp file declares a Q_OBJECT class.
MIREL_TEST_MAIN(TstChatPageRules)
#include "tst_chat_page_rules.moc"
