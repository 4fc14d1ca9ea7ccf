// The rules behind the chat views: tool names, labels and icons; the thinking label; the avatar
// text; what a bubble shows for each kind of message; the retry and refresh rules; the input's key
// matrix, hints and buttons; and that every icon these name exists in the icon font's table.
#include "bubble_samples.h"
#include "data/config/agent_config.h"
#include "data/config/agent_icons.h"
#include "design/tokens/app_icons.h"
#include "features/chat/bubble_rules.h"
#include "features/chat/chat_input_rules.h"
#include "features/chat/tool_step_text.h"
#include "test_main.h"

#include <QtTest>

namespace br = bubble_rules;
namespace ir = chat_input_rules;

// QTest columns and QFETCH need these types known to the meta-type system.
Q_DECLARE_METATYPE(br::ErrorArea)
Q_DECLARE_METATYPE(br::Footer)
Q_DECLARE_METATYPE(ir::KeyAction)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Builds a QJsonObject from C-string keys read as Latin-1. A repeated key would be overwritten by
// the later pair, since insert() replaces.
QJsonObject args(std::initializer_list<std::pair<const char *, QJsonValue>> pairs) {
    QJsonObject o;
    for (const auto &[k, v] : pairs) o.insert(QString::fromLatin1(k), v);
    return o;
}

// An assistant sample whose error code is `code`. Its default content "出错了" is what the notice
// rows of layout_data expect as error text.
ChatMessage withError(const QString &code, const QString &content = QStringLiteral("出错了")) {
    ChatMessage m = samples::assistant(content);
    m.error = code;
    return m;
}

}  // namespace

class TestChatViewRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The prefix is swapped only when the name is that prefix exactly or continues with an
    // underscore. A following letter, or the prefix later in the name, leaves the name as it was;
    // empty stays empty.
    void displayName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("prefix alone") << "ferro-fin-base"
                                      << "quen0-fin-base";
        QTest::newRow("prefix and underscore") << "ferro-fin-base_stock_quote"
                                               << "quen0-fin-base_stock_quote";
        QTest::newRow("prefix and a letter") << "ferro-fin-basex"
                                             << "ferro-fin-basex";
        QTest::newRow("prefix later") << "my_ferro-fin-base"
                                      << "my_ferro-fin-base";
        QTest::newRow("other") << "web_search"
                               << "web_search";
    }
    void displayName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(tool_step_text::displayName(name), shown);
    }

    // The label is built from the step's args, per tool. The icon depends only on the display
    // name, so renamed and unknown tools share the code 58836. Tool names match case-sensitively.
    void labelAndIcon_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        // A present query follows "搜索: " even when empty, and a number shows as its digits. A null
        // or missing query falls back to the generic search text.
        QTest::newRow("search") << "web_search" << args({{"query", "茅台"}}) << "搜索: 茅台" << 58124;
        QTest::newRow("search, empty query") << "web_search" << args({{"query", ""}}) << "搜索: " << 58124;
        QTest::newRow("search, null query")
            << "web_search" << args({{"query", QJsonValue::Null}}) << "搜索相关信息" << 58124;
        QTest::newRow("search, no query") << "web_search" << QJsonObject() << "搜索相关信息" << 58124;
        QTest::newRow("search, number query") << "web_search" << args({{"query", 600519}}) << "搜索: 600519" << 58124;
        // The fetch label ignores the url.
        QTest::newRow("fetch") << "web_fetch" << args({{"url", "https://a.example"}}) << "查看网页" << 57992;
        // For file tools, description is taken before path; with neither, a fixed read or write
        // text is used.
        QTest::newRow("read, description first")
            << "read_file" << args({{"description", "读年报"}, {"path", "/a.md"}}) << "读年报" << 57904;
        QTest::newRow("ls, path") << "ls" << args({{"path", "/mnt"}}) << "/mnt" << 57904;
        QTest::newRow("read, neither") << "read_file" << QJsonObject() << "读取文件" << 57904;
        QTest::newRow("write, path") << "write_file" << args({{"path", "/o.md"}}) << "/o.md" << 58290;
        QTest::newRow("replace, neither") << "str_replace" << QJsonObject() << "写入文件" << 58290;
        QTest::newRow("bash, description") << "bash" << args({{"description", "列出文件"}}) << "列出文件" << 58494;
        // bash reads only description: a path alone yields the generic command text.
        QTest::newRow("bash, path only") << "bash" << args({{"path", "/x"}}) << "执行命令" << 58494;
        QTest::newRow("clarification") << "ask_clarification" << QJsonObject() << "请求确认" << 58344;
        QTest::newRow("todos") << "write_todos" << QJsonObject() << "更新任务列表" << 60124;
        QTest::newRow("image search") << "image_search" << args({{"query", "K线"}}) << "搜索图片: K线" << 58058;
        QTest::newRow("image search, none") << "image_search" << QJsonObject() << "搜索图片" << 58058;
        // task combines subagent_type and description as "type: description". Type alone and
        // description alone use different wordings, and neither gives the plain text.
        QTest::newRow("task, both") << "task" << args({{"subagent_type", "财务"}, {"description", "拆解"}})
                                    << "调用子智能体 财务: 拆解" << 59234;
        QTest::newRow("task, type") << "task" << args({{"subagent_type", "财务"}}) << "调用子智能体: 财务" << 59234;
        QTest::newRow("task, description") << "task" << args({{"description", "拆解"}}) << "委派任务: 拆解" << 59234;
        QTest::newRow("task, neither") << "task" << QJsonObject() << "调用子智能体" << 59234;
        // An unknown tool is labelled with its own name and gets the default icon.
        QTest::newRow("other") << "stock_quote" << QJsonObject() << "stock_quote" << 58836;
        QTest::newRow("renamed prefix") << "ferro-fin-base" << QJsonObject() << "quen0-fin-base" << 58836;
        QTest::newRow("renamed with rest")
            << "ferro-fin-base_quote" << QJsonObject() << "quen0-fin-base_quote" << 58836;
        // "Web_Search" does not match web_search, so its query is unused and the label is the raw
        // name.
        QTest::newRow("case matters") << "Web_Search" << args({{"query", "x"}}) << "Web_Search" << 58836;
    }
    // label() receives both the step and the already renamed display name. icon() receives only
    // the display name, which is why renamed tools fall to the default icon.
    void labelAndIcon() {
        QFETCH(QString, name);
        QFETCH(QJsonObject, args);
        QFETCH(QString, label);
        QFETCH(int, icon);
        const ToolStep s = samples::step(name, args, QStringLiteral("ok"));
        const QString display = tool_step_text::displayName(name);
        QCOMPARE(tool_step_text::label(s, display), label);
        QCOMPARE(tool_step_text::icon(display), icon);
    }

    // Collapsed, the header counts the steps; expanded, it shows the collapse text instead.
    void headerText() {
        QCOMPARE(tool_step_text::headerText(3, false), QStringLiteral("查看 3 个步骤"));
        QCOMPARE(tool_step_text::headerText(3, true), QStringLiteral("收起步骤"));
    }

    // Streaming overrides any duration. When not streaming, a missing, zero or negative duration
    // gives plain "已思考", and a positive one names its seconds.
    void thinkingLabel_data() {
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QString>("label");
        QTest::newRow("streaming") << true << std::optional<qint64>(30) << "思考中...";
        QTest::newRow("no duration") << false << std::optional<qint64>() << "已思考";
        QTest::newRow("zero") << false << std::optional<qint64>(0) << "已思考";
        QTest::newRow("negative") << false << std::optional<qint64>(-3) << "已思考";
        QTest::newRow("one") << false << std::optional<qint64>(1) << "思考了 1 秒";
        QTest::newRow("many") << false << std::optional<qint64>(125) << "思考了 125 秒";
    }
    void thinkingLabel() {
        QFETCH(bool, streaming);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QString, label);
        QCOMPARE(br::thinkingLabel(streaming, duration), label);
    }

    // The assistant always shows "AI", whatever the nickname. A user with a missing or empty
    // nickname gets "U". Otherwise the first grapheme cluster is shown, upper-cased where it has
    // case.
    void avatarText_data() {
        QTest::addColumn<bool>("user");
        QTest::addColumn<std::optional<QString>>("nickname");
        QTest::addColumn<QString>("text");
        QTest::newRow("assistant") << false << std::optional<QString>(QStringLiteral("李雷")) << "AI";
        QTest::newRow("nobody") << true << std::optional<QString>() << "U";
        QTest::newRow("empty") << true << std::optional<QString>(QString()) << "U";
        QTest::newRow("latin") << true << std::optional<QString>(QStringLiteral("alice")) << "A";
        QTest::newRow("chinese") << true << std::optional<QString>(QStringLiteral("韩梅梅")) << "韩";
        // A surrogate pair and a cluster of several code points stay whole.
        QTest::newRow("emoji") << true << std::optional<QString>(QStringLiteral("😀 快乐")) << "😀";
        QTest::newRow("supplementary ideograph") << true << std::optional<QString>(QStringLiteral("𠮷野家")) << "𠮷";
        QTest::newRow("family emoji") << true << std::optional<QString>(QStringLiteral("👨‍👩‍👧ab"))
                                      << "👨‍👩‍👧";
        QTest::newRow("flag") << true << std::optional<QString>(QStringLiteral("🇨🇳中国")) << "🇨🇳";
        QTest::newRow("combining accent") << true << std::optional<QString>(QStringLiteral("e\u0301mile")) << "E\u0301";
    }
    void avatarText() {
        QFETCH(bool, user);
        QFETCH(std::optional<QString>, nickname);
        QFETCH(QString, text);
        QCOMPARE(br::avatarText(user, nickname), text);
    }

    // What a bubble shows, part by part, for each kind of message.
    void layout_data() {
        // The first three columns are inputs: the message, whether retry is offered, and whether
        // refresh is offered. The rest are the expected parts of the layout.
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<br::ErrorArea>("area");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("retryShown");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("risk");
        QTest::addColumn<br::Footer>("footer");
        QTest::addColumn<bool>("copy");
        using EA = br::ErrorArea;
        using F = br::Footer;

        // An empty streaming placeholder shows the thinking chip and a spinner, but no answer,
        // risk or copy.
        ChatMessage streaming = samples::assistant(QString());
        streaming.streaming = true;
        QTest::newRow("streaming placeholder")
            << streaming << false << false << true << EA::none << "" << false << false << false << F::spinner << false;
        ChatMessage partial = samples::assistant(QStringLiteral("部分"));
        partial.streaming = true;
        // Streamed text already shows as the answer, while risk and copy wait until streaming
        // ends.
        QTest::newRow("streaming with text")
            << partial << false << false << true << EA::none << "" << false << true << false << F::spinner << false;
        // A copy of the streaming placeholder marked for resume. With refresh offered, its footer
        // becomes the background notice instead of the spinner.
        ChatMessage resumed = streaming;
        resumed.isResumePlaceholder = true;
        QTest::newRow("resume placeholder with refresh") << resumed << false << true << true << EA::none << "" << false
                                                         << false << false << F::backgroundNotice << false;
        // Reasoning set to an empty string still shows the thinking chip; the next row, with
        // reasoning left unset, hides it.
        ChatMessage finished = samples::assistant(QStringLiteral("答案"));
        finished.reasoningContent = QString();
        QTest::newRow("finished, empty reasoning")
            << finished << false << false << true << EA::none << "" << false << true << true << F::none << true;
        QTest::newRow("finished, no reasoning") << samples::assistant(QStringLiteral("答案")) << false << false << false
                                                << EA::none << "" << false << true << true << F::none << true;
        // The credit code gets its own area, with the content as error text. The retry button
        // stays hidden even though retry is offered, and copy is off.
        QTest::newRow("credit_insufficient")
            << withError(QStringLiteral("credit_insufficient"), QStringLiteral("积分余额不足，请充值后使用")) << true
            << false << false << EA::creditCard << "积分余额不足，请充值后使用" << false << true << true << F::none
            << false;
        // These codes, free failure text included, all use the notice area with the content as
        // error text. The retry button follows the retry input.
        for (const char *code : {"run_error", "run_not_found", "poll_timeout_300s", "poll_error", "网络连接失败"}) {
            QTest::addRow("%s with retry", code) << withError(QString::fromUtf8(code)) << true << false << false
                                                 << EA::notice << "出错了" << true << true << true << F::none << false;
            QTest::addRow("%s without retry", code)
                << withError(QString::fromUtf8(code)) << false << false << false << EA::notice << "出错了" << false
                << true << true << F::none << false;
        }
        // With empty content, the notice has empty text and the answer and risk parts are hidden.
        QTest::newRow("empty error bar") << withError(QStringLiteral("run_error"), QString()) << false << false << false
                                         << EA::notice << "" << false << false << false << F::none << false;
        // With no errorMessage, a cancelled message shows the default "任务已停止". Its partial content
        // stays as the answer, and no retry button is shown.
        QTest::newRow("task_cancelled, default text")
            << withError(QStringLiteral("task_cancelled"), QStringLiteral("部分答案")) << true << false << false
            << EA::cancelled << "任务已停止" << false << true << true << F::none << false;
        // An own errorMessage replaces the default text; the empty content hides the answer.
        ChatMessage cancelled = withError(QStringLiteral("task_cancelled"), QString());
        cancelled.errorMessage = QStringLiteral("已取消运行");
        QTest::newRow("task_cancelled, own text") << cancelled << false << false << false << EA::cancelled
                                                  << "已取消运行" << false << false << false << F::none << false;
        // An error code set to an empty string lays out like a message with no error.
        ChatMessage emptyError = samples::assistant(QStringLiteral("答案"));
        emptyError.error = QString();
        QTest::newRow("empty error code")
            << emptyError << false << false << false << EA::none << "" << false << true << true << F::none << true;
        // A role other than user is laid out as an assistant bubble.
        ChatMessage other = samples::assistant(QStringLiteral("系统消息"));
        other.role = QStringLiteral("system");
        QTest::newRow("other role as assistant")
            << other << false << false << false << EA::none << "" << false << true << true << F::none << true;
    }
    // Every row here is a non-user bubble, so label and time are checked as always on. Each QTEST
    // compares one part with the column of that name.
    void layout() {
        QFETCH(ChatMessage, message);
        QFETCH(bool, retry);
        QFETCH(bool, refresh);
        const br::Layout l = br::layoutOf(message, retry, refresh);
        QVERIFY(!l.isUser);
        QVERIFY(l.label);
        QTEST(l.thinking, "thinking");
        QTEST(l.errorArea, "area");
        QTEST(l.errorText, "errorText");
        QTEST(l.retry, "retryShown");
        QTEST(l.answer, "answer");
        QTEST(l.risk, "risk");
        QTEST(l.footer, "footer");
        QTEST(l.copy, "copy");
        QVERIFY(l.time);
    }

    // A user bubble hides label, thinking, tool steps, risk and retry even when reasoning, steps,
    // retry and refresh are all present. Copy needs content, and time needs a non-empty time.
    void layoutUser() {
        ChatMessage q = samples::user(QStringLiteral("问题"));
        q.reasoningContent = QStringLiteral("x");
        q.toolSteps = samples::researchSteps(false);
        const br::Layout l = br::layoutOf(q, true, true);
        QVERIFY(l.isUser);
        QVERIFY(!l.label && !l.thinking && !l.toolSteps && !l.risk && !l.retry);
        QCOMPARE(l.footer, br::Footer::none);
        QVERIFY(l.answer && l.copy && l.time);
        q.content.clear();
        QVERIFY(!br::layoutOf(q, false, false).copy);
        q.time = QString();
        QVERIFY(!br::layoutOf(q, false, false).time);
    }

    // The hint under the chip: none on a resume placeholder, whose footer carries it instead.
    void hints() {
        // While streaming, hintText shows under the chip. On a resume placeholder it moves into
        // footerText; with no hint, the footer falls back to kBackgroundRunNotice.
        ChatMessage m = samples::assistant(QString());
        m.streaming = true;
        m.hintText = QStringLiteral("任务仍在后台运行");
        QCOMPARE(br::layoutOf(m, false, false).thinkingHint, m.hintText);
        m.isResumePlaceholder = true;
        const br::Layout resumed = br::layoutOf(m, false, true);
        QVERIFY(!resumed.thinkingHint);
        QCOMPARE(resumed.footerText, QStringLiteral("任务仍在后台运行"));
        m.hintText.reset();
        QCOMPARE(br::layoutOf(m, false, true).footerText, br::kBackgroundRunNotice);
    }

    // In these rows retry is offered for an assistant error that is last and not streaming. The
    // credit and poll codes are the exception, while unknown failure text is offered.
    void retryRule_data() {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("offered");
        QTest::newRow("run_error, last") << withError(QStringLiteral("run_error")) << true << true;
        QTest::newRow("run_error, not last") << withError(QStringLiteral("run_error")) << false << false;
        QTest::newRow("run_not_found") << withError(QStringLiteral("run_not_found")) << true << true;
        QTest::newRow("task_cancelled") << withError(QStringLiteral("task_cancelled")) << true << true;
        QTest::newRow("own failure text") << withError(QStringLiteral("请求超时")) << true << true;
        QTest::newRow("credit_insufficient") << withError(QStringLiteral("credit_insufficient")) << true << false;
        QTest::newRow("poll_timeout_300s") << withError(QStringLiteral("poll_timeout_300s")) << true << false;
        QTest::newRow("poll_error") << withError(QStringLiteral("poll_error")) << true << false;
        QTest::newRow("no error") << samples::assistant(QStringLiteral("答")) << true << false;
        ChatMessage streaming = withError(QStringLiteral("run_error"));
        streaming.streaming = true;
        QTest::newRow("streaming") << streaming << true << false;
        ChatMessage user = samples::user(QStringLiteral("问"));
        user.error = QStringLiteral("run_error");
        QTest::newRow("user") << user << true << false;
        ChatMessage system = withError(QStringLiteral("run_error"));
        system.role = QStringLiteral("system");
        QTest::newRow("other role") << system << true << false;
    }
    void retryRule() {
        QFETCH(ChatMessage, message);
        QFETCH(bool, last);
        QTEST(br::offersRetry(message, last), "offered");
    }

    // Refresh needs both streaming and isResumePlaceholder; either one alone is not enough.
    void refreshRule() {
        ChatMessage m = samples::assistant(QString());
        QVERIFY(!br::offersRefresh(m));
        m.streaming = true;
        QVERIFY(!br::offersRefresh(m));
        m.isResumePlaceholder = true;
        QVERIFY(br::offersRefresh(m));
        m.streaming = false;
        QVERIFY(!br::offersRefresh(m));
    }

    // Return and keypad Enter send, with Ctrl or without it, and Shift turns either into a new
    // line. While composing, Return is swallowed even with Shift, but other keys still pass.
    void keyMatrix_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<ir::KeyAction>("action");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << false << ir::KeyAction::send;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << ir::KeyAction::send;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << ir::KeyAction::send;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false
                                      << ir::KeyAction::newLine;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << false
                                     << ir::KeyAction::newLine;
        QTest::newRow("Return while composing") << int(Qt::Key_Return) << 0 << true << ir::KeyAction::swallow;
        QTest::newRow("Shift+Return while composing")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true << ir::KeyAction::swallow;
        QTest::newRow("letter while composing") << int(Qt::Key_B) << 0 << true << ir::KeyAction::pass;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << false << ir::KeyAction::pass;
    }
    void keyMatrix() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, composing);
        QTEST(ir::keyAction(key, Qt::KeyboardModifiers(modifiers), composing), "action");
    }

    // sendEnabled needs non-blank text. canSend also turns false when its second argument is true,
    // and treats the ideographic space as blank. Stop shows when either flag is set.
    void sendAndStop() {
        QVERIFY(!ir::sendEnabled(QStringLiteral(" \n\t")));
        QVERIFY(ir::sendEnabled(QStringLiteral("a")));
        QVERIFY(!ir::canSend(QStringLiteral("a"), true));
        QVERIFY(ir::canSend(QStringLiteral(" a "), false));
        QVERIFY(!ir::canSend(QStringLiteral("\u3000"), false));  // an ideographic space is blank too
        QVERIFY(!ir::showsStop(false, false));
        QVERIFY(ir::showsStop(true, false));
        QVERIFY(ir::showsStop(false, true));  // a followed run can be stopped
    }

    // On the welcome screen a default prompt clears the hint; without one, the hint depends on the
    // mode. In a conversation the hint is the same with or without a default prompt.
    void hint_data() {
        QTest::addColumn<bool>("hasDefault");
        QTest::addColumn<bool>("welcome");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("hint");
        QTest::newRow("welcome, default prompt") << true << true << int(ChatMode::agent) << "";
        QTest::newRow("welcome, professional")
            << false << true << int(ChatMode::professional) << ir::kHintWelcomeProfessional;
        QTest::newRow("welcome, agent") << false << true << int(ChatMode::agent) << ir::kHintWelcomeAgent;
        QTest::newRow("conversation") << false << false << int(ChatMode::agent) << ir::kHintConversation;
        QTest::newRow("conversation, default prompt") << true << false << int(ChatMode::agent) << ir::kHintConversation;
    }
    void hint() {
        QFETCH(bool, hasDefault);
        QFETCH(bool, welcome);
        QFETCH(int, mode);
        QTEST(ir::hintText(hasDefault, welcome, ChatMode(mode)), "hint");
    }

    // A prompt that is missing or blank is not a default. showsDefaultPrompt is true only in the
    // first case, with inputs true, true, false and blank text; changing any one of them, or
    // typing text, hides it.
    void defaultPrompt() {
        QVERIFY(!ir::hasDefaultPrompt(std::nullopt));
        QVERIFY(!ir::hasDefaultPrompt(QStringLiteral("  ")));
        QVERIFY(ir::hasDefaultPrompt(QStringLiteral("分析一下")));
        QVERIFY(ir::showsDefaultPrompt(true, true, false, QStringLiteral(" ")));
        QVERIFY(!ir::showsDefaultPrompt(true, true, true, QString()));
        QVERIFY(!ir::showsDefaultPrompt(true, false, false, QString()));
        QVERIFY(!ir::showsDefaultPrompt(true, true, false, QStringLiteral("x")));
        QVERIFY(!ir::showsDefaultPrompt(false, true, false, QString()));
    }

    // With no agent name, the mode alone picks label, icon and gold; a blank name counts as none.
    // A named agent overrides the mode even in professional mode, shown by its display name when
    // given, else by its name, with its own icon.
    void modeLabel_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("display");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("gold");
        // Taken from the config's first ordered name, so this row follows the configured agents
        // rather than a fixed string.
        const QString orchestrator = AgentConfig::orderedNames().first();
        QTest::newRow("professional") << int(ChatMode::professional) << std::optional<QString>()
                                      << std::optional<QString>() << "速答" << 57704 << false;
        QTest::newRow("agent mode") << int(ChatMode::agent) << std::optional<QString>() << std::optional<QString>()
                                    << "深度" << 58364 << true;
        QTest::newRow("blank agent name") << int(ChatMode::professional) << std::optional<QString>(QStringLiteral("  "))
                                          << std::optional<QString>(QStringLiteral("x")) << "速答" << 57704 << false;
        QTest::newRow("agent with display name")
            << int(ChatMode::professional) << std::optional<QString>(orchestrator)
            << std::optional<QString>(QStringLiteral("投研总调度")) << "投研总调度" << 60248 << true;
        QTest::newRow("agent without display name")
            << int(ChatMode::agent) << std::optional<QString>(QStringLiteral("量化择时")) << std::optional<QString>()
            << "量化择时" << 58680 << true;
    }
    // Only label, icon and gold come from the agent; the row with an agent in professional mode
    // still expects the professional description.
    void modeLabel() {
        QFETCH(int, mode);
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, display);
        const ir::ModeLabel l = ir::modeLabel(ChatMode(mode), name, display);
        QTEST(l.label, "label");
        QTEST(l.icon, "icon");
        QTEST(l.gold, "gold");
        // The description follows the mode, agent or not.
        QCOMPARE(l.description, ChatMode(mode) == ChatMode::agent ? QStringLiteral("超能智能体，深度规划与多步推理")
                                                                  : QStringLiteral("专业大模型，快速直接回答"));
    }

    // Every icon the chat views can ask for has a glyph.
    void iconsExist() {
        // Fixed codes the views name directly, plus the default and running icons of both tables.
        QList<int> codes = {58594,
                            57398,
                            58478,
                            59214,
                            58098,
                            57654,
                            58988,
                            57804,
                            59018,
                            57486,
                            58364,
                            57704,
                            AgentIcons::kDefaultIcon,
                            tool_step_text::kDefaultIcon,
                            tool_step_text::kRunningIcon};
        // Each known tool name adds the icon it maps to.
        for (const char *tool : {"web_search", "web_fetch", "read_file", "ls", "write_file", "str_replace", "bash",
                                 "ask_clarification", "write_todos", "image_search", "task"})
            codes << tool_step_text::icon(QString::fromLatin1(tool));
        // Each configured agent adds its icon, looked up with an empty second argument.
        for (const QString &name : AgentConfig::orderedNames()) codes << AgentIcons::getIcon(name, QString());
        // Keywords fed as agent names add whatever icon each of them resolves to.
        for (const char *keyword :
             {"orchestrat", "sentiment", "flow",      "fundamental", "technical",   "trading",  "industry", "quant",
              "factor",     "selection", "portfolio", "risk",        "attribution", "strategy", "research", "analysis",
              "stock",      "market",    "data",      "report",      "monitor",     "ai"})
            codes << AgentIcons::getIcon(QString::fromLatin1(keyword), QString());
        // On failure the message is the code number, so the missing glyph can be found.
        for (int code : codes) QVERIFY2(!AppIcons::glyph(code).isEmpty(), qPrintable(QString::number(code)));
    }
};

MIREL_TEST_MAIN(TestChatViewRules)
#include "tst_chat_view_rules.moc"
