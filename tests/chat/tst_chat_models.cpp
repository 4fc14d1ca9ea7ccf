// The chat records: defaults for missing keys, failures for wrong kinds, fixed key orders, derived
// titles, the agent list that survives bad elements, and report-file names.
#include "data/models/agent_models.h"
#include "data/models/attached_file.h"
#include "data/models/chat_message.h"
#include "data/models/conversation_models.h"
#include "data/models/json_reader.h"
#include "data/models/model_info.h"
#include "features/chat/chat_mode.h"
#include "test_env.h"
#include "test_main.h"

#include <QtTest>

namespace {
// Turns each JSON object literal in this file into the QJsonObject that the fromJson readers take;
// every fixture here is written as an object.
QJsonObject obj(const QByteArray &text) {
    return json::parse(text)->toObject();
}
}  // namespace

// A Qt Test case: each private slot is a test function, and each slot ending in _data adds columns
// and named rows that the slot of the same stem reads back with QFETCH, once per row.
class TestChatModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A null value counts as a missing key, not as a wrong kind: role falls back to "assistant",
    // content to an empty string, the lists stay empty, both flags stay false and every optional
    // field stays unset.
    void messageDefaults() {
        const ChatMessage m = ChatMessage::fromJson(obj(R"({"role":null,"content":null})"));
        QCOMPARE(m.role, QStringLiteral("assistant"));
        QCOMPARE(m.content, QString());
        QVERIFY(m.toolSteps.isEmpty());
        QVERIFY(m.attachedFiles.isEmpty());
        QVERIFY(!m.streaming);
        QVERIFY(!m.error);
        QVERIFY(!m.reasoningContent && !m.thinkingDuration && !m.threadId && !m.messageId && !m.time);
    }

    // Each row puts a value of the wrong JSON kind under one key, and the reader must throw rather
    // than fall back to a default. A numeric string ("10") is refused for a size, a fraction (1.5)
    // is refused where a whole number is wanted, and "true" as text is refused for a flag. The
    // checks also reach into nested records, such as a step's id or a file's size.
    void messageKindsAreStrict_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("content number") << QByteArray(R"({"content":5})");
        QTest::newRow("toolSteps object") << QByteArray(R"({"toolSteps":{}})");
        QTest::newRow("toolSteps element text") << QByteArray(R"({"toolSteps":["x"]})");
        QTest::newRow("step id number") << QByteArray(R"({"toolSteps":[{"id":1}]})");
        QTest::newRow("file size text") << QByteArray(R"({"attachedFiles":[{"size":"10"}]})");
        QTest::newRow("thinkingDuration fraction") << QByteArray(R"({"thinkingDuration":1.5})");
        QTest::newRow("streaming text") << QByteArray(R"({"streaming":"true"})");
        QTest::newRow("error number") << QByteArray(R"({"error":1})");
    }
    // QVERIFY_THROWS_EXCEPTION passes only if json::KindError itself, or a subclass of it, leaves
    // the call.
    void messageKindsAreStrict() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(json::KindError, ChatMessage::fromJson(obj(json)));
    }

    // The written form keeps role and content first and ends with thinkingDuration, threadId,
    // messageId, time, streaming and error in that order. Unset optionals are written as null,
    // while errorMessage, hintText and isResumePlaceholder are not written at all. Reading the
    // bytes back must therefore give the original message minus exactly those three fields.
    void messageRoundTripDropsShownOnlyFields() {
        ChatMessage m;
        m.role = QStringLiteral("assistant");
        m.content = QStringLiteral("答案");
        m.reasoningContent = QStringLiteral("思考");
        // The four parts are the id, the tool name, the args object and the result, here left
        // unset so that it is written as "result":null.
        m.toolSteps = {ToolStep{QStringLiteral("c1"), QStringLiteral("web_search"),
                                QJsonObject{{QStringLiteral("q"), QStringLiteral("茅台")}}, std::nullopt}};
        // The file is built from a server path and the thread "t1", so its name and serverPath
        // come from the path.
        m.attachedFiles = {
            AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/报告.md"), QStringLiteral("t1"))};
        m.thinkingDuration = 12;
        m.streaming = true;
        m.errorMessage = QStringLiteral("已停止");
        m.hintText = QStringLiteral("后台运行中");
        m.isResumePlaceholder = true;
        // bytes() is compared as raw text, so any change in the key order of toOrderedJson breaks
        // the prefix and suffix checks below.
        const QByteArray bytes = m.toOrderedJson().bytes();
        QVERIFY(bytes.startsWith("{\"role\":\"assistant\",\"content\":\""));
        QVERIFY(bytes.endsWith(
            R"("thinkingDuration":12,"threadId":null,"messageId":null,"time":null,"streaming":true,"error":null})"));
        QVERIFY(!bytes.contains("hintText") && !bytes.contains("errorMessage") &&
                !bytes.contains("isResumePlaceholder"));
        QVERIFY(bytes.contains("\"toolSteps\":[{\"id\":\"c1\",\"name\":\"web_search\",\"args\":{\"q\":\""));
        // The unset result is the last key of the step and the step is the only one in the list,
        // hence the closing bracket straight after null.
        QVERIFY(bytes.contains(R"(,"result":null}])"));

        // streaming is written and read back, so it survives the round trip, unlike the three
        // fields that are not written.
        const ChatMessage back = ChatMessage::fromJson(obj(bytes));
        QVERIFY(back.streaming);
        QVERIFY(!back.hintText);
        QVERIFY(!back.errorMessage);
        QVERIFY(!back.isResumePlaceholder);
        // The expected value is the original with the unwritten fields cleared; QCOMPARE on whole
        // messages then checks every written field at once.
        ChatMessage expected = m;
        expected.errorMessage.reset();
        expected.hintText.reset();
        expected.isResumePlaceholder = false;
        QCOMPARE(back, expected);
    }

    // copyWith takes a struct of optional fields built with designated initializers: each field
    // given replaces the current value, even with false, as for streaming here, and every other
    // field is copied from the source.
    void copyWith() {
        ChatMessage m;
        m.content = QStringLiteral("x");
        m.error = QStringLiteral("run_error");
        m.streaming = true;
        const ChatMessage c = m.copyWith({.hintText = QStringLiteral("提示"), .streaming = false});
        QCOMPARE(c.hintText, std::optional<QString>(QStringLiteral("提示")));
        QVERIFY(!c.streaming);
        QCOMPARE(c.error, m.error);
        QCOMPARE(c.content, m.content);
        // Not given means kept: no field can be cleared this way.
        QCOMPARE(c.copyWith({}).hintText, c.hintText);
    }

    // Unlike the strict keys, args of any kind other than an object, here a list or a string, is
    // read as an empty object and does not throw.
    void toolStepArgsOfAnotherKind() {
        QCOMPARE(ToolStep::fromJson(obj(R"({"args":[1,2]})")).args, QJsonObject());
        QCOMPARE(ToolStep::fromJson(obj(R"({"args":"x"})")).args, QJsonObject());
    }

    // A numeric id is turned into text (42 becomes "42"). A missing title gets "新对话", status gets
    // "ok" and mode gets "chat". The two flags differ: pinned given as 1 reads as true, but active
    // given as the text "true" reads as false.
    void histItemExample() {
        const HistItem h = HistItem::fromJson(obj(R"({"id":42,"pinned":1,"active":"true"})"));
        QCOMPARE(h.id, QStringLiteral("42"));
        QCOMPARE(h.threadId, QString());
        QCOMPARE(h.title, QStringLiteral("新对话"));
        QCOMPARE(h.time, QString());
        QCOMPARE(h.status, QStringLiteral("ok"));
        QVERIFY(h.pinned);
        QVERIFY(!h.active);
        QCOMPARE(h.mode, QStringLiteral("chat"));
        QVERIFY(!h.isAgentDirect);
    }

    // The title is passed through filterTitleSuffix when read, so only the text before the save
    // phrase is kept. The written keys use the snake_case names in a fixed order, and active given
    // as 1 is written back as true. A title of another kind, unlike the lenient flags, throws.
    void histItemOrderAndFilter() {
        const HistItem h = HistItem::fromJson(obj(
            R"({"id":"a","thread_id":"t","title":"报告已保存至 /mnt/user-data/outputs/x.md","is_agent_direct":true,"mode":"agent","active":1})"));
        QCOMPARE(h.title, QStringLiteral("报告"));
        QCOMPARE(
            h.toOrderedJson().bytes(),
            QStringLiteral(
                R"({"id":"a","thread_id":"t","title":"报告","time":"","status":"ok","active":true,"pinned":false,"mode":"agent","is_agent_direct":true})")
                .toUtf8());
        QVERIFY_THROWS_EXCEPTION(json::KindError, HistItem::fromJson(obj(R"({"title":7})")));
    }

    // Rows for the title filter: a save phrase followed by an outputs path is cut away together
    // with the rest of its line, and the result is trimmed at both ends. The example row's
    // trailing "，请查看" goes with the path. The phrase may be preceded by a plain space and followed
    // by an ideographic space (U+3000). The path is matched without regard to case, and a folder
    // with no file after it is left alone.
    void filterTitleSuffix_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filtered");
        QTest::newRow("example") << QStringLiteral("茅台深度分析报告已保存至 /mnt/user-data/outputs/maotai.md，请查看")
                                 << QStringLiteral("茅台深度分析报告");
        // When nothing stands before the path, the whole title filters down to an empty string,
        // which callers then treat as having no title.
        QTest::newRow("only a path") << QStringLiteral("/mnt/user-data/outputs/a.md") << QString();
        QTest::newRow("generated and saved in")
            << QStringLiteral("行业报告已生成并保存在 /mnt/user-data/outputs/r.md") << QStringLiteral("行业报告");
        QTest::newRow("saved at, upper case path")
            << QStringLiteral("结论 已保存于 /MNT/USER-DATA/OUTPUTS/x.md 。后文") << QStringLiteral("结论");
        QTest::newRow("ideographic blank after verb")
            << QStringLiteral("报告已保存至\u3000/mnt/user-data/outputs/x.md") << QStringLiteral("报告");
        // The tail's first character may be a line break; "." then runs to the end of the next line only.
        QTest::newRow("tail over one line break")
            << QStringLiteral("标题 /mnt/user-data/outputs/x.md\n第二行\n第三行") << QStringLiteral("标题 \n第三行");
        // With no path the title is only trimmed at its ends.
        QTest::newRow("no path") << QStringLiteral("  贵州茅台基本面  ") << QStringLiteral("贵州茅台基本面");
        QTest::newRow("bare folder is kept")
            << QStringLiteral("见 /mnt/user-data/outputs") << QStringLiteral("见 /mnt/user-data/outputs");
    }
    // The leading :: reaches the free function. Without it the name would resolve to this slot,
    // which takes no argument, and the call would not compile.
    void filterTitleSuffix() {
        QFETCH(QString, title);
        QFETCH(QString, filtered);
        QCOMPARE(::filterTitleSuffix(title), filtered);
    }

    // Title precedence as the rows show: a nonempty metadata user_title first, then values.title
    // after filtering if anything is left, then metadata.title as it stands, unfiltered, and
    // finally "新对话". An empty user_title, a values title that filters to nothing, and a values
    // title of another kind all pass on to the next source without throwing.
    void threadTitle_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::newRow("values title filtered")
            << QByteArray(R"({"thread_id":"t","values":{"title":"分析已保存至 /mnt/user-data/outputs/a.md"}})")
            << QStringLiteral("分析");
        QTest::newRow("values only a path: metadata title")
            << QByteArray(
                   R"({"thread_id":"t","values":{"title":"/mnt/user-data/outputs/a.md"},"metadata":{"title":"改名后"}})")
            << QStringLiteral("改名后");
        QTest::newRow("values only a path, no metadata title")
            << QByteArray(R"({"thread_id":"t","values":{"title":"/mnt/user-data/outputs/a.md"}})")
            << QStringLiteral("新对话");
        QTest::newRow("values title wins over a rename")
            << QByteArray(R"({"thread_id":"t","values":{"title":"原标题"},"metadata":{"title":"改名后"}})")
            << QStringLiteral("原标题");
        QTest::newRow("a rename's user title wins over values")
            << QByteArray(
                   R"({"thread_id":"t","values":{"title":"原标题"},"metadata":{"title":"改名后","user_title":"改名后"}})")
            << QStringLiteral("改名后");
        QTest::newRow("empty user title: values")
            << QByteArray(R"({"thread_id":"t","values":{"title":"原标题"},"metadata":{"user_title":""}})")
            << QStringLiteral("原标题");
        QTest::newRow("metadata title is not filtered")
            << QByteArray(R"({"thread_id":"t","metadata":{"title":"见 /mnt/user-data/outputs/a.md"}})")
            << QStringLiteral("见 /mnt/user-data/outputs/a.md");
        QTest::newRow("values title of another kind")
            << QByteArray(R"({"thread_id":"t","values":{"title":5},"metadata":{"title":"m"}})") << QStringLiteral("m");
        QTest::newRow("nothing") << QByteArray(R"({"thread_id":"t"})") << QStringLiteral("新对话");
    }
    void threadTitle() {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QCOMPARE(Thread::fromJson(obj(json)).title(), title);
    }

    // Only the first row has a nonempty string agent_name, and it also carries taskType "agent";
    // it is the only row that gives mode "agent" and a direct agent thread. An empty agent name,
    // or a number in its place, quietly gives "chat" and false rather than an error.
    void threadFlags_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("direct");
        QTest::newRow("agent with name") << QByteArray(
                                                R"({"thread_id":"t","metadata":{"taskType":"agent","agent_name":"X"}})")
                                         << QStringLiteral("agent") << true;
        QTest::newRow("empty agent name")
            << QByteArray(R"({"thread_id":"t","metadata":{"agent_name":""}})") << QStringLiteral("chat") << false;
        QTest::newRow("agent name a number")
            << QByteArray(R"({"thread_id":"t","metadata":{"agent_name":3}})") << QStringLiteral("chat") << false;
        QTest::newRow("no metadata") << QByteArray(R"({"thread_id":"t"})") << QStringLiteral("chat") << false;
    }
    void threadFlags() {
        QFETCH(QByteArray, json);
        QFETCH(QString, mode);
        QFETCH(bool, direct);
        const Thread t = Thread::fromJson(obj(json));
        QCOMPARE(t.mode(), mode);
        QCOMPARE(t.isAgentDirect(), direct);
    }

    // A thread needs thread_id as a string. When present, metadata must be an object, and
    // assistant_id and created_at must be strings; each row breaks exactly one of these.
    void threadStrictness_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no thread id") << QByteArray(R"({})");
        QTest::newRow("thread id number") << QByteArray(R"({"thread_id":1})");
        QTest::newRow("metadata list") << QByteArray(R"({"thread_id":"t","metadata":[]})");
        QTest::newRow("assistant id number") << QByteArray(R"({"thread_id":"t","assistant_id":2})");
        QTest::newRow("created_at number") << QByteArray(R"({"thread_id":"t","created_at":2})");
    }
    void threadStrictness() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(json::KindError, Thread::fromJson(obj(json)));
    }

    // ThreadState reads a values that is not an object as an empty object and accepts a number
    // under tasks, yet throws on a string under next and on a list under items. A Run needs a
    // nonempty run_id string; a missing status reads as empty, a present metadata object is kept,
    // and a number for thread_id or an object for error throws.
    void stateAndRun() {
        QCOMPARE(ThreadState::fromJson(obj(R"({"values":[1],"next":null})")).values, QJsonObject());
        QCOMPARE(
            ThreadState::fromJson(obj(R"({"values":{"a":1},"tasks":5})")).values.value(QStringLiteral("a")).toInt(), 1);
        QVERIFY_THROWS_EXCEPTION(json::KindError, ThreadState::fromJson(obj(R"({"next":"x"})")));
        const Run r = Run::fromJson(obj(R"({"run_id":"r1","status":"success","thread_id":"t","metadata":{"a":1}})"));
        QCOMPARE(r.runId, QStringLiteral("r1"));
        QCOMPARE(r.status, QStringLiteral("success"));
        QVERIFY(r.metadata);
        QCOMPARE(Run::fromJson(obj(R"({"run_id":"r2"})")).status, QString());
        // A record without its id is no run.
        QVERIFY_THROWS_EXCEPTION(json::KindError, Run::fromJson(obj("{}")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, Run::fromJson(obj(R"({"status":"running"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, Run::fromJson(obj(R"({"run_id":""})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, Run::fromJson(obj(R"({"run_id":"r","thread_id":5})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, Run::fromJson(obj(R"({"run_id":"r","error":{}})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, ThreadState::fromJson(obj(R"({"items":[]})")));
    }

    // createdAt is looked up in three places, from the innermost outward:
    // content.additional_kwargs, then content, then the record itself. The first one found wins;
    // for example, A beats B and C. With none present it stays unset, which value_or turns into an
    // empty string here.
    void runMessageCreatedAt_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("createdAt");
        QTest::newRow("kwargs first")
            << QByteArray(R"({"content":{"additional_kwargs":{"created_at":"A"},"created_at":"B"},"created_at":"C"})")
            << QStringLiteral("A");
        QTest::newRow("content next") << QByteArray(R"({"content":{"created_at":"B"},"created_at":"C"})")
                                      << QStringLiteral("B");
        QTest::newRow("own last") << QByteArray(R"({"content":{},"created_at":"C"})") << QStringLiteral("C");
        QTest::newRow("none") << QByteArray(R"({})") << QString();
    }
    void runMessageCreatedAt() {
        QFETCH(QByteArray, json);
        QFETCH(QString, createdAt);
        const RunMessage m = RunMessage::fromJson(obj(json));
        QCOMPARE(m.createdAt.value_or(QString()), createdAt);
    }

    // seq must be a number, so the string "1" throws. content and its additional_kwargs must be
    // objects, and a numeric created_at throws. metadata is kept as an object that can be queried
    // by key.
    void runMessageStrictness() {
        QVERIFY_THROWS_EXCEPTION(json::KindError, RunMessage::fromJson(obj(R"({"seq":"1"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, RunMessage::fromJson(obj(R"({"content":"hi"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, RunMessage::fromJson(obj(R"({"content":{"additional_kwargs":[]}})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError, RunMessage::fromJson(obj(R"({"content":{"created_at":1}})")));
        const RunMessage m = RunMessage::fromJson(
            obj(R"({"run_id":"r","seq":3,"content":{"type":"ai"},"metadata":{"caller":"middleware:x"}})"));
        QCOMPARE(m.seq, qint64(3));
        QCOMPARE(m.metadata.value(QStringLiteral("caller")).toString(), QStringLiteral("middleware:x"));
    }

    // has_more is read first and decides the result when it is a bool, even false against a
    // camelCase true. When it is null, hasMore decides, and with neither key present the result is
    // false. A non-bool in either key throws, even when has_more is already true. Any data element
    // that is not an object fails the whole page.
    void pageHasMore_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("count");
        QTest::newRow("only camel true") << QByteArray(R"({"hasMore":true})") << false << true << 0;
        QTest::newRow("snake false wins over camel true")
            << QByteArray(R"({"has_more":false,"hasMore":true})") << false << false << 0;
        QTest::newRow("snake null, camel true")
            << QByteArray(R"({"has_more":null,"hasMore":true})") << false << true << 0;
        QTest::newRow("nothing") << QByteArray(R"({"data":[{},{}]})") << false << false << 2;
        QTest::newRow("snake not a bool fails") << QByteArray(R"({"has_more":1})") << true << false << 0;
        QTest::newRow("camel not a bool fails")
            << QByteArray(R"({"has_more":true,"hasMore":"yes"})") << true << false << 0;
        QTest::newRow("element not an object fails") << QByteArray(R"({"data":[1]})") << true << false << 0;
    }
    void pageHasMore() {
        QFETCH(QByteArray, json);
        QFETCH(bool, fails);
        QFETCH(bool, hasMore);
        QFETCH(int, count);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::KindError, RunMessagesPageResponse::fromJson(obj(json)));
            return;
        }
        const auto p = RunMessagesPageResponse::fromJson(obj(json));
        QCOMPARE(p.hasMore, hasMore);
        QCOMPARE(p.data.size(), count);
    }

    // Unknown top-level keys such as "other" are ignored. Missing display_name and description are
    // written as null, and supports_reasoning_effort defaults to false. toJson and fromJson
    // round-trip to an equal ModelInfo. model is required and supports_thinking must be a bool. A
    // single bad element fails the whole response, unlike the agent list below, while a null
    // models reads as empty.
    void models() {
        const ModelsResponse r = ModelsResponse::fromJson(
            obj(R"({"models":[{"name":"a","model":"m","supports_thinking":true}],"other":1})"));
        QCOMPARE(r.models.size(), 1);
        QVERIFY(r.models.first().supportsThinking);
        QCOMPARE(
            r.models.first().toOrderedJson().bytes(),
            QByteArray(
                R"({"name":"a","model":"m","display_name":null,"description":null,"supports_thinking":true,"supports_reasoning_effort":false})"));
        QCOMPARE(ModelInfo::fromJson(r.models.first().toJson()), r.models.first());
        QVERIFY_THROWS_EXCEPTION(json::KindError, ModelInfo::fromJson(obj(R"({"name":"a"})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 ModelInfo::fromJson(obj(R"({"name":"a","model":"m","supports_thinking":1})")));
        QVERIFY_THROWS_EXCEPTION(json::KindError,
                                 ModelsResponse::fromJson(obj(R"({"models":[{"name":"a","model":"m"},3]})")));
        QVERIFY(ModelsResponse::fromJson(obj(R"({"models":null})")).models.isEmpty());
    }

    // Bad elements are dropped one by one instead of failing the list. A bare string, a blank name
    // and tool_groups given as text are each dropped, so only B is left. Inside B's tool_groups,
    // the non-string 7 is dropped and "web" is kept. Only one warning line with the
    // AgentsListResponse tag is expected in the captured log for these drops.
    void agentListExample() {
        testenv::TestEnv env(false);
        const auto r = AgentsListResponse::fromJson(obj(
            R"({"agents":["bare",{"name":"  "},{"name":"A","tool_groups":"web"},{"name":"B","tool_groups":["web",7]}]})"));
        QCOMPARE(r.agents.size(), 1);
        QCOMPARE(r.agents.first().name, QStringLiteral("B"));
        QCOMPARE(r.agents.first().toolGroups, std::optional<QStringList>(QStringList{QStringLiteral("web")}));
        const QStringList warnings = env.logLines().filter(QStringLiteral("[WARN] [AgentsListResponse]"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(
                     QStringLiteral("跳过第 2 条格式异常的智能体数据（已忽略，不影响整个列表加载）| ")),
                 qPrintable(warnings.first()));
        // The list itself is still strict: an object in place of the array throws, whereas null
        // gives an empty list.
        QVERIFY_THROWS_EXCEPTION(json::KindError, AgentsListResponse::fromJson(obj(R"({"agents":{}})")));
        QVERIFY(AgentsListResponse::fromJson(obj(R"({"agents":null})")).agents.isEmpty());
        // An answer that names no agents is no catalogue.
        QVERIFY_THROWS_EXCEPTION(json::KindError, AgentsListResponse::fromJson(obj(R"({})")));
    }

    // Text fields are trimmed, and numbers or bools in them are turned into text ("7", "12",
    // "false"). A null skills stays unset, and a blank default_prompt becomes empty. An empty
    // default_prompt is left out of the written form; once set, it is written after soul, as the
    // endsWith check on b shows, and the round trip keeps it.
    void agentReadAndWrite() {
        const Agent a = Agent::fromJson(obj(
            R"({"name":" X ","display_name":" 投研 ","description":7,"model":12,"skills":null,"soul":false,"default_prompt":"  "})"));
        QCOMPARE(a.name, QStringLiteral("X"));
        QCOMPARE(a.displayName, QStringLiteral("投研"));
        QCOMPARE(a.description, QStringLiteral("7"));
        QCOMPARE(a.model, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(a.soul, std::optional<QString>(QStringLiteral("false")));
        QVERIFY(!a.skills);
        QCOMPARE(a.defaultPrompt, QString());
        QCOMPARE(
            a.toOrderedJson().bytes(),
            QStringLiteral(
                R"({"name":"X","display_name":"投研","description":"7","model":"12","tool_groups":null,"skills":null,"soul":"false"})")
                .toUtf8());
        Agent b = a;
        b.defaultPrompt = QStringLiteral("分析茅台");
        QVERIFY(b.toOrderedJson().bytes().endsWith(
            QStringLiteral(R"("soul":"false","default_prompt":"分析茅台"})").toUtf8()));
        QCOMPARE(Agent::fromJson(b.toJson()), b);
    }

    // The file name is the text after the last '/'. A path ending in '/' falls back to
    // "report.md", and a path with no slash is used whole. "." and ".." are kept as they stand,
    // and a backslash is not treated as a separator.
    void attachedFileNames_data() {
        QTest::addColumn<QString>("serverPath");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("path") << QStringLiteral("/mnt/user-data/outputs/报告.md") << QStringLiteral("报告.md");
        QTest::newRow("trailing slash") << QStringLiteral("/mnt/user-data/outputs/") << QStringLiteral("report.md");
        QTest::newRow("no slash") << QStringLiteral("a.md") << QStringLiteral("a.md");
        QTest::newRow("dot dot") << QStringLiteral("/mnt/user-data/outputs/..") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral("/x/.") << QStringLiteral(".");
        QTest::newRow("backslash") << QStringLiteral("/x/..\\..\\evil.md") << QStringLiteral("..\\..\\evil.md");
    }
    void attachedFileNames() {
        QFETCH(QString, serverPath);
        QFETCH(QString, fileName);
        // A file built from a server path has no local copy yet: localPath is empty and size is 0.
        const AttachedFile f = AttachedFile::fromServerPath(serverPath, QStringLiteral("t1"));
        QCOMPARE(f.fileName, fileName);
        QCOMPARE(f.serverPath, std::optional<QString>(serverPath));
        QCOMPARE(f.localPath, QString());
        QCOMPARE(f.size, qint64(0));
    }

    void attachedFileFromStoreKeepsUnsafeNames() {
        // Kept as data (shown); a later save names its file by the report rules.
        const AttachedFile f = AttachedFile::fromJson(obj(R"({"fileName":"a/b.md","size":3})"));
        QCOMPARE(f.fileName, QStringLiteral("a/b.md"));
        // A stored record without a fileName reads as an empty name, while a serverPath of another
        // kind still throws.
        QCOMPARE(AttachedFile::fromJson(obj(R"({})")).fileName, QString());
        QVERIFY_THROWS_EXCEPTION(json::KindError, AttachedFile::fromJson(obj(R"({"serverPath":1})")));
    }

    // downloaded() needs a file that exists at localPath, not just the path recorded by
    // copyWithDownloaded. The same value turns true once "hello", five bytes matching the recorded
    // size, has been written there. QTemporaryDir removes the file when the test ends.
    void attachedFileDownloaded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.md"));
        const AttachedFile f = AttachedFile::fromServerPath(QStringLiteral("/o/r.md"), std::nullopt);
        QVERIFY(!f.downloaded());
        const AttachedFile d = f.copyWithDownloaded(path, 5);
        QVERIFY(!d.downloaded());  // no file yet
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("hello");
        out.close();
        QVERIFY(d.downloaded());
        QCOMPARE(d.size, qint64(5));
        // Key order is fileName, localPath, size, description, serverPath, threadId. threadId is
        // null because the file was made with std::nullopt.
        QCOMPARE(d.toOrderedJson().bytes(),
                 QStringLiteral("{\"fileName\":\"r.md\",\"localPath\":\"%1\",\"size\":5,\"description\":null,"
                                "\"serverPath\":\"/o/r.md\",\"threadId\":null}")
                     .arg(path)
                     .toUtf8());
    }

    // Besides the two labels, this fixes ChatMode::agent at the integer 1, so reordering the
    // enumerators fails here.
    void chatMode() {
        QCOMPARE(chatModeLabel(ChatMode::professional), QStringLiteral("速答"));
        QCOMPARE(chatModeLabel(ChatMode::agent), QStringLiteral("深度"));
        QCOMPARE(int(ChatMode::agent), 1);
    }
};

// The project's entry macro runs this test class. The .moc include after it is needed because the
// Q_OBJECT class is declared inside this .cpp file.
MIREL_TEST_MAIN(TestChatModels)
#include "tst_chat_models.moc"
