// Run transcript conversion and merge: the cleanup of visible text, reasoning, times, chains of AI
// turns, de-duplication, the empty filter and the incremental merge.

#include "chat_fakes.h"
#include "data/models/json_reader.h"
#include "features/chat/run_transcript.h"
#include "test_env.h"
#include "test_main.h"
#include "utils/logger.h"

#include <QTest>

using namespace chatfake;
namespace rt = run_transcript;

// Covers text cleanup, reasoning and time extraction, conversion of run-message lists into chat
// bubbles, de-duplication, the empty-bubble filter and merging fresh progress into a shown bubble.
class TstRunTranscript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Turns off console logging so only QTest output is printed.
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void visibleText_data();
    void visibleText();
    void contentParts();
    void reasoning_data();
    void reasoning();
    void messageTime_data();
    void messageTime();

    void chainOfTurns();
    void chainEdges();
    void reportFiles();
    void humanMessages();
    void wrongKindFailsConversion_data();
    void wrongKindFailsConversion();

    void identityAndDedupe();
    void emptyFilter_data();
    void emptyFilter();
    void endStreaming();

    void mergeReasoning_data();
    void mergeReasoning();
    void mergeBubble();
    void mergeBubbleAddsCallsWithoutIds();
    void freshAnswerSkipsRepeatAndEmpty();
};

// Wraps text in an AI record with the fixed id "m", so extractContent and extractReasoning see it
// as the record's content.
static QJsonObject textRecord(const QString &text) {
    return aiRecord(QStringLiteral("m"), text);
}

void TstRunTranscript::visibleText_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("user input wrapper") << QStringLiteral("--- BEGIN USER INPUT ---\n分析茅台\n--- END USER INPUT ---")
                                        << QStringLiteral("分析茅台");
    QTest::newRow("end wrapper before a final newline")
        << QStringLiteral("问题\n--- END USER INPUT ---\n") << QStringLiteral("问题");
    // The begin marker is removed only when it opens the text; in the middle it is left in place.
    QTest::newRow("begin marker only at the start") << QStringLiteral("前言\n--- BEGIN USER INPUT ---\n正文")
                                                    << QStringLiteral("前言\n--- BEGIN USER INPUT ---\n正文");
    QTest::newRow("memory block") << QStringLiteral("前<memory>偏好：\n价值投资</memory>后") << QStringLiteral("前后");
    QTest::newRow("system reminder, any case and separator")
        << QStringLiteral("<System-Reminder>内部</System-Reminder>答案<system_reminder>x</system_reminder>")
        << QStringLiteral("答案");
    // The report-done line itself goes, but the line breaks around it stay, which leaves one blank
    // line between the two paragraphs.
    QTest::newRow("report done line") << QStringLiteral("分析如下\n报告已生成：见附件\n结论")
                                      << QStringLiteral("分析如下\n\n结论");
    // A done line that ends at its colon takes the blank line after it too, so the result starts
    // at the heading.
    QTest::newRow("report done line keeps the next line")
        << QStringLiteral("报告已生成：\n\n## 标题\n正文") << QStringLiteral("## 标题\n正文");
    // The whole saved-to line is dropped, and the lines on either side are joined by a single
    // break.
    QTest::newRow("saved-to line keeps the next line")
        << QStringLiteral("结论如下。\n已保存至 /mnt/user-data/outputs/a.md，请查看\n下一段")
        << QStringLiteral("结论如下。\n下一段");
    QTest::newRow("bare output path line")
        << QStringLiteral("/mnt/user-data/outputs/a.md\n后续内容") << QStringLiteral("后续内容");
    // The output path is cut, and the space left at the end is trimmed away.
    QTest::newRow("output path at the end") << QStringLiteral("见 /mnt/user-data/outputs/a.md") << QStringLiteral("见");
    // Ideographic spaces count as separators around the path just as ASCII spaces do, so the whole
    // saved-to line is removed.
    QTest::newRow("ideographic spaces around the path")
        << QStringLiteral("已保存至\u3000/mnt/user-data/outputs/a.md\u3000请查看\n下一段") << QStringLiteral("下一段");
    // Only the text before the saved-to phrase survives on that line; the lines after it keep
    // their breaks.
    QTest::newRow("saved-to sentence of several lines")
        << QStringLiteral("全文已生成并保存在 /mnt/user-data/outputs/r.pdf。\n第一行\n第二行")
        << QStringLiteral("全文\n第一行\n第二行");
    QTest::newRow("saved-to inside a line keeps its line break")
        << QStringLiteral("全文已保存至 /mnt/user-data/outputs/a.md\n第一行") << QStringLiteral("全文\n第一行");
    QTest::newRow("todo list system block")
        << QStringLiteral("<todo_list_system>- [ ] 1</todo_list_system>答案") << QStringLiteral("答案");
    QTest::newRow("todo chatter") << QStringLiteral("Here is your updated todo list: done\n\n答案")
                                  << QStringLiteral("答案");
    QTest::newRow("todo chatter at the end")
        << QStringLiteral("答案\n\nYour todo list is empty") << QStringLiteral("答案");
    QTest::newRow("closed think block") << QStringLiteral("<think>推理\n过程</think>答案") << QStringLiteral("答案");
    // An unclosed think tag cuts everything from the tag to the end, and the space before it is
    // trimmed.
    QTest::newRow("unclosed think block") << QStringLiteral("答案前 <think>推理中") << QStringLiteral("答案前");
    // Runs of blank lines collapse to one: four breaks become two.
    QTest::newRow("blank lines collapse") << QStringLiteral("a\n\n\n\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("trimmed with ideographic spaces") << QStringLiteral("\u3000 答案 \u3000") << QStringLiteral("答案");
}

void TstRunTranscript::visibleText() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(rt::extractContent(textRecord(input)), expected);
}

// Text parts are joined with a newline, thinking parts go to the reasoning, and a non-object entry
// is skipped; content that is neither a string nor an array gives empty text.
void TstRunTranscript::contentParts() {
    QJsonObject record{
        {QStringLiteral("type"), QStringLiteral("ai")},
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), QStringLiteral("第一段")}},
                                               QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking")},
                                                           {QStringLiteral("thinking"), QStringLiteral("想")}},
                                               QStringLiteral("not a part"),
                                               QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), QStringLiteral("第二段")}}}}};
    QCOMPARE(rt::extractContent(record), QStringLiteral("第一段\n第二段"));
    QCOMPARE(rt::extractReasoning(record), std::optional<QString>(QStringLiteral("想")));
    record.insert(QStringLiteral("content"), 42);
    QCOMPARE(rt::extractContent(record), QString());
}

void TstRunTranscript::reasoning_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("expected");  // "<none>" for none
    // The reasoning field in additional_kwargs wins over the think block in the content.
    QJsonObject kwargs =
        aiRecord(QStringLiteral("m"), QStringLiteral("<think>不用</think>答"), QStringLiteral("字段推理"));
    QTest::newRow("additional_kwargs first") << kwargs << QStringLiteral("字段推理");
    // A closed think block's body is trimmed, including its newlines and spaces.
    QTest::newRow("closed think") << textRecord(QStringLiteral("<think>\n 先看估值 \n</think>答案"))
                                  << QStringLiteral("先看估值");
    QTest::newRow("unclosed think") << textRecord(QStringLiteral("答案前<think> 推理未完 "))
                                    << QStringLiteral("推理未完");
    // A think block that is blank after trimming counts as no reasoning.
    QTest::newRow("empty closed think") << textRecord(QStringLiteral("<think> </think>答案"))
                                        << QStringLiteral("<none>");
    QTest::newRow("no reasoning") << textRecord(QStringLiteral("只有答案")) << QStringLiteral("<none>");
    // An empty reasoning_content counts as absent, and the content holds no think block, so the
    // result is none.
    QJsonObject emptyKwargs = textRecord(QStringLiteral("x"));
    emptyKwargs.insert(QStringLiteral("additional_kwargs"),
                       QJsonObject{{QStringLiteral("reasoning_content"), QString()}});
    QTest::newRow("empty reasoning field") << emptyKwargs << QStringLiteral("<none>");
}

void TstRunTranscript::reasoning() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, expected);
    const auto found = rt::extractReasoning(record);
    QCOMPARE(found.value_or(QStringLiteral("<none>")), expected);
}

void TstRunTranscript::messageTime_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    // `now` is the same fixed moment that messageTime uses; same-day times print only hours and
    // minutes, and earlier days print month, day and time.
    const QDateTime now(QDate(2026, 3, 7), QTime(15, 0));
    // Built from a local time and then converted to UTC, so the expected local hour and minute
    // hold in any time zone.
    const QString todayUtc = json::isoText(QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toUTC());
    QTest::newRow("today, from UTC") << todayUtc << QStringLiteral("09:05");
    QTest::newRow("today, local") << QStringLiteral("2026-03-07T08:04:03") << QStringLiteral("08:04");
    QTest::newRow("yesterday") << QStringLiteral("2026-03-06T23:59:00") << QStringLiteral("03-06 23:59");
    // A date in the previous year still prints as month, day and time, with no year.
    QTest::newRow("last year") << QStringLiteral("2025-12-31T07:00:00") << QStringLiteral("12-31 07:00");
    QTest::newRow("unparsable") << QStringLiteral("昨天") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TstRunTranscript::messageTime() {
    QFETCH(QString, time);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2026, 3, 7), QTime(15, 0));
    QCOMPARE(rt::formatMsgTime(time, now), expected);
    // A missing time also formats to empty text.
    QCOMPARE(rt::formatMsgTime(std::nullopt, now), QString());
}

// Human, AI with two tool calls, c1 result, AI, c2 result, human, AI: the two AI turns and their
// tool records fold into one answer, giving four bubbles.
void TstRunTranscript::chainOfTurns() {
    const QString t1 = QStringLiteral("2026-03-07T01:00:00"), t2 = QStringLiteral("2026-03-07T01:02:00");
    const QList<RunMessage> list{
        msg(1, QStringLiteral("r"), humanRecord(QStringLiteral("h1"), QStringLiteral("分析茅台")), {}, t1),
        msg(2, QStringLiteral("r"),
            aiRecord(QStringLiteral("a1"), QStringLiteral("我先查一下"), QStringLiteral("先查"),
                     {toolCall(QStringLiteral("c1"), QStringLiteral("web_search"),
                               {{QStringLiteral("q"), QStringLiteral("茅台")}}),
                      toolCall(QStringLiteral("c2"), QStringLiteral("get_kline"))}),
            {}, t1),
        msg(3, QStringLiteral("r"), toolRecord(QStringLiteral("c1"), QStringLiteral("<think>x</think>营收 1741 亿"))),
        msg(4, QStringLiteral("r"), aiRecord(QStringLiteral("a2"), QStringLiteral("最终结论"), QStringLiteral("再想")),
            {}, t2),
        msg(5, QStringLiteral("r"), toolRecord(QStringLiteral("c2"), QStringLiteral("收盘 1500"))),
        msg(6, QStringLiteral("r"), humanRecord(QStringLiteral("h2"), QStringLiteral("再问"))),
        msg(7, QStringLiteral("r"), aiRecord(QStringLiteral("a3"), QStringLiteral("第二个回答"))),
    };
    const QList<ChatMessage> out = rt::convertRunMessagesToChatMessages(list, QStringLiteral("th"));
    QCOMPARE(out.size(), 4);
    QCOMPARE(out[0].role, QStringLiteral("user"));
    QCOMPARE(out[0].content, QStringLiteral("分析茅台"));
    const ChatMessage &answer = out[1];
    QCOMPARE(answer.role, QStringLiteral("assistant"));
    // The text of a turn that called tools is not shown; reasoning is joined without separator.
    QCOMPARE(answer.content, QStringLiteral("最终结论"));
    QCOMPARE(answer.reasoningContent, std::optional<QString>(QStringLiteral("先查再想")));
    QCOMPARE(answer.toolSteps.size(), 2);
    QCOMPARE(answer.toolSteps[0].name, QStringLiteral("web_search"));
    QCOMPARE(answer.toolSteps[0].args.value(QStringLiteral("q")).toString(), QStringLiteral("茅台"));
    // The think block in the tool result is stripped before it is stored as the step result.
    QCOMPARE(answer.toolSteps[0].result, std::optional<QString>(QStringLiteral("营收 1741 亿")));
    // A result further down the list, behind another turn, is still found.
    QCOMPARE(answer.toolSteps[1].result, std::optional<QString>(QStringLiteral("收盘 1500")));
    // The merged answer takes its time from the last AI turn of the chain, not the first.
    QCOMPARE(answer.time, std::optional<QString>(rt::formatMsgTime(t2)));
    QVERIFY(!answer.streaming);
    QCOMPARE(out[2].content, QStringLiteral("再问"));
    QCOMPARE(out[3].content, QStringLiteral("第二个回答"));
    // The second answer has no reasoning of its own, so nothing carries over from the first chain.
    QVERIFY(!out[3].reasoningContent);
}

void TstRunTranscript::chainEdges() {
    // Tool calls only: the step-limit text; a call without a result keeps none.
    QList<RunMessage> list{
        msg(1, QStringLiteral("r"),
            aiRecord(QStringLiteral("a"), QString(), {}, {toolCall(QStringLiteral("c"), QStringLiteral("s"))}))};
    QList<ChatMessage> out = rt::convertRunMessagesToChatMessages(list, std::nullopt);
    QCOMPARE(out.size(), 1);
    // A turn with tool calls and no text or reasoning shows stepLimitText, and the call with no
    // tool record has no result.
    QCOMPARE(out[0].content, rt::stepLimitText());
    QVERIFY(!out[0].toolSteps[0].result);
    // Reasoning alone is an answer without the step-limit text.
    list = {msg(1, QStringLiteral("r"),
                aiRecord(QStringLiteral("a"), QString(), QStringLiteral("只想了"),
                         {toolCall(QStringLiteral("c"), QStringLiteral("s"))}))};
    out = rt::convertRunMessagesToChatMessages(list, std::nullopt);
    QCOMPARE(out[0].content, QString());
    // A chain with nothing gives no bubble; a system record is ignored.
    list = {msg(1, QStringLiteral("r"), aiRecord(QStringLiteral("a"), QStringLiteral("<think>半截"))),
            msg(2, QStringLiteral("r"),
                QJsonObject{{QStringLiteral("type"), QStringLiteral("system")},
                            {QStringLiteral("content"), QStringLiteral("sys")}})};
    // The unclosed think gives reasoning only, which still makes one bubble; the system record
    // adds nothing.
    QVERIFY(rt::convertRunMessagesToChatMessages(list, std::nullopt).size() == 1);  // the reasoning "半截"
    list = {msg(1, QStringLiteral("r"), aiRecord(QStringLiteral("a"), QStringLiteral("<memory>m</memory>")))};
    // Content that is only a memory block cleans to nothing, so no bubble is made.
    QVERIFY(rt::convertRunMessagesToChatMessages(list, std::nullopt).isEmpty());
    // "role" stands in for a missing "type".
    list = {msg(1, QStringLiteral("r"),
                QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                            {QStringLiteral("content"), QStringLiteral("旧格式")}})};
    QCOMPARE(rt::convertRunMessagesToChatMessages(list, std::nullopt).value(0).content, QStringLiteral("旧格式"));
    // The chain merge on its own marks what it used.
    list = {msg(1, QStringLiteral("r"), aiRecord(QStringLiteral("a"), QStringLiteral("一"))),
            msg(2, QStringLiteral("r"), toolRecord(QStringLiteral("x"), QStringLiteral("t"))),
            msg(3, QStringLiteral("r"), aiRecord(QStringLiteral("b"), QStringLiteral("二"))),
            msg(4, QStringLiteral("r"), humanRecord(QStringLiteral("h"), QStringLiteral("问")))};
    // The chain from index 0 takes both AI turns, skips the tool record at 1 and stops at the
    // human record at 3; consumed lists only the AI indices 0 and 2, and the content is the last
    // turn's text.
    QSet<int> consumed;
    const auto chain = rt::mergeAssistantChain(list, 0, QString(), consumed, std::nullopt);
    QVERIFY(chain);
    QCOMPARE(chain->content, QStringLiteral("二"));
    QCOMPARE(consumed, (QSet<int>{0, 2}));
}

// Of five filepaths, the empty string and the number are dropped; a file path gives its base name,
// a path ending in a slash gives report.md, and a bare name is kept as is.
void TstRunTranscript::reportFiles() {
    const QJsonObject args{{QStringLiteral("filepaths"), QJsonArray{QStringLiteral("/mnt/user-data/outputs/maotai.md"),
                                                                    QStringLiteral("/mnt/user-data/outputs/dir/"),
                                                                    QStringLiteral("plain.csv"), QString(), 7}}};
    const QList<RunMessage> list{
        msg(1, QStringLiteral("r"),
            aiRecord(QStringLiteral("a"), QString(), {},
                     {toolCall(QStringLiteral("c"), QStringLiteral("present_files"), args)})),
        msg(2, QStringLiteral("r"), toolRecord(QStringLiteral("c"), QStringLiteral("已展示"))),
        msg(3, QStringLiteral("r"), aiRecord(QStringLiteral("b"), QStringLiteral("报告在附件"))),
    };
    const QList<ChatMessage> out = rt::convertRunMessagesToChatMessages(list, QStringLiteral("th-1"));
    // The present_files turn and the text turn after it make one bubble, which carries the files.
    QCOMPARE(out.size(), 1);
    const QList<AttachedFile> &files = out[0].attachedFiles;
    QCOMPARE(files.size(), 3);
    QCOMPARE(files[0].fileName, QStringLiteral("maotai.md"));
    QCOMPARE(files[0].serverPath, std::optional<QString>(QStringLiteral("/mnt/user-data/outputs/maotai.md")));
    // Each file takes the thread id passed to the conversion.
    QCOMPARE(files[0].threadId, std::optional<QString>(QStringLiteral("th-1")));
    QCOMPARE(files[1].fileName, QStringLiteral("report.md"));
    QCOMPARE(files[2].fileName, QStringLiteral("plain.csv"));
    QCOMPARE(files[0].localPath, QString());
    QCOMPARE(files[0].size, qint64(0));
}

// A human record named summary and one holding only a memory block are both dropped; a record with
// role user and no type is kept.
void TstRunTranscript::humanMessages() {
    QJsonObject summary = humanRecord(QStringLiteral("s"), QStringLiteral("之前的对话摘要"));
    summary.insert(QStringLiteral("name"), QStringLiteral("summary"));
    const QList<RunMessage> list{
        msg(1, QStringLiteral("r"), summary),
        msg(2, QStringLiteral("r"), humanRecord(QStringLiteral("e"), QStringLiteral("<memory>只有记忆</memory>"))),
        msg(3, QStringLiteral("r"),
            QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                        {QStringLiteral("content"), QStringLiteral("你好")}})};
    const QList<ChatMessage> out = rt::convertRunMessagesToChatMessages(list, std::nullopt);
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].content, QStringLiteral("你好"));
}

// Each row puts one field in the wrong JSON kind; conversion throws json::KindError instead of
// skipping the record.
void TstRunTranscript::wrongKindFailsConversion_data() {
    QTest::addColumn<QJsonObject>("record");
    QJsonObject calls = aiRecord(QStringLiteral("a"), QStringLiteral("x"));
    calls.insert(QStringLiteral("tool_calls"), QStringLiteral("not a list"));
    QTest::newRow("tool_calls") << calls;
    QTest::newRow("type") << QJsonObject{{QStringLiteral("type"), 3}};
    QTest::newRow("args") << aiRecord(
        QStringLiteral("a"), QString(), {},
        {QJsonObject{{QStringLiteral("id"), QStringLiteral("c")}, {QStringLiteral("args"), QJsonArray()}}});
    QTest::newRow("call id") << aiRecord(QStringLiteral("a"), QString(), {}, {QJsonObject{{QStringLiteral("id"), 5}}});
    QTest::newRow("text part") << QJsonObject{
        {QStringLiteral("type"), QStringLiteral("ai")},
        {QStringLiteral("content"),
         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), 1}}}}};
}

void TstRunTranscript::wrongKindFailsConversion() {
    QFETCH(QJsonObject, record);
    // A valid human record comes first, so the exception can only come from the malformed second
    // record.
    const QList<RunMessage> list{msg(1, QStringLiteral("r"), humanRecord(QStringLiteral("h"), QStringLiteral("问"))),
                                 msg(2, QStringLiteral("r"), record)};
    QVERIFY_THROWS_EXCEPTION(json::KindError, rt::convertRunMessagesToChatMessages(list, std::nullopt));
}

void TstRunTranscript::identityAndDedupe() {
    // Tool records are keyed by their tool call id, other records by their own id, and an empty id
    // gives no identity.
    QCOMPARE(rt::runMessageIdentity(toolRecord(QStringLiteral("c1"), QStringLiteral("x"))),
             std::optional<QString>(QStringLiteral("tool:c1")));
    QCOMPARE(rt::runMessageIdentity(aiRecord(QStringLiteral("m1"), QStringLiteral("x"))),
             std::optional<QString>(QStringLiteral("message:m1")));
    QVERIFY(!rt::runMessageIdentity(QJsonObject{{QStringLiteral("id"), QString()}}));
    // seenKey joins the run id and sequence number, so it needs no identity in the record.
    QCOMPARE(rt::seenKey(msg(9, QStringLiteral("r1"), QJsonObject{})), QStringLiteral("r1:seq:9"));

    // Seq 1 and 5 share run r1 and id m1; seq 3 reuses m1 under r2; seq 2 and 4 have no id.
    const QList<RunMessage> list{
        msg(1, QStringLiteral("r1"), aiRecord(QStringLiteral("m1"), QStringLiteral("旧"))),
        msg(2, QStringLiteral("r1"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ai")}}),
        msg(3, QStringLiteral("r2"), aiRecord(QStringLiteral("m1"), QStringLiteral("另一 run"))),
        msg(4, QStringLiteral("r1"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ai")}}),
        msg(5, QStringLiteral("r1"), aiRecord(QStringLiteral("m1"), QStringLiteral("新"))),
    };
    // Of the r1 pair only the later record, seq 5, survives; the other run's m1 and both records
    // without identity are kept, giving 2, 3, 4, 5.
    const QList<RunMessage> out = rt::dedupeRunMessages(list);
    QList<qint64> seqs;
    for (const RunMessage &m : out) seqs << m.seq;
    QCOMPARE(seqs, (QList<qint64>{2, 3, 4, 5}));
}

void TstRunTranscript::emptyFilter_data() {
    QTest::addColumn<ChatMessage>("message");
    QTest::addColumn<bool>("kept");
    // User bubbles are kept even when empty; assistant bubbles need visible content or one of the
    // markers tested below.
    QTest::newRow("user, empty") << bubble(QStringLiteral("user"), QString()) << true;
    QTest::newRow("assistant, blank") << bubble(QStringLiteral("assistant"), QStringLiteral(" \n")) << false;
    QTest::newRow("assistant, text") << bubble(QStringLiteral("assistant"), QStringLiteral("答")) << true;
    QTest::newRow("assistant, streaming") << bubble(QStringLiteral("assistant"), QString(), true) << true;
    ChatMessage message = bubble(QStringLiteral("assistant"), QString());
    message.reasoningContent = QStringLiteral("  ");
    QTest::newRow("assistant, blank reasoning") << message << false;
    message.reasoningContent = QStringLiteral("想");
    QTest::newRow("assistant, reasoning") << message << true;
    message = bubble(QStringLiteral("assistant"), QString());
    // An error set to an empty string does not count, unlike a non-empty error in the next row.
    message.error = QString();
    QTest::newRow("assistant, empty error") << message << false;
    message.error = QStringLiteral("run_error");
    QTest::newRow("assistant, error") << message << true;
    message = bubble(QStringLiteral("assistant"), QString());
    message.hintText = QStringLiteral("hint");
    QTest::newRow("assistant, hint") << message << true;
    message = bubble(QStringLiteral("assistant"), QString());
    message.toolSteps << ToolStep{};
    QTest::newRow("assistant, step") << message << true;
    message = bubble(QStringLiteral("assistant"), QString());
    message.attachedFiles << AttachedFile::fromServerPath(QStringLiteral("/a.md"), std::nullopt);
    QTest::newRow("assistant, file") << message << true;
}

void TstRunTranscript::emptyFilter() {
    QFETCH(ChatMessage, message);
    QFETCH(bool, kept);
    QCOMPARE(rt::filterEmptyAssistantMessages({message}).size(), kept ? 1 : 0);
}

void TstRunTranscript::endStreaming() {
    // An empty streaming bubble is replaced by the error answer.
    QList<ChatMessage> out = rt::endStreamingBubble(bubble(QStringLiteral("assistant"), QString(), true),
                                                    QStringLiteral("失败"), QStringLiteral("run_error"));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].content, QStringLiteral("失败"));
    QCOMPARE(out[0].error, std::optional<QString>(QStringLiteral("run_error")));
    QVERIFY(!out[0].streaming);
    // One with text stays, no longer streaming, and the error answer follows it.
    ChatMessage partial = bubble(QStringLiteral("assistant"), QStringLiteral("半截"), true);
    partial.hintText = QStringLiteral("hint");
    out = rt::endStreamingBubble(partial, QStringLiteral("失败"), QStringLiteral("poll_error"));
    QCOMPARE(out.size(), 2);
    QCOMPARE(out[0].content, QStringLiteral("半截"));
    QCOMPARE(out[0].hintText, std::optional<QString>(QStringLiteral("hint")));
    QVERIFY(!out[0].streaming);
    QCOMPARE(out[1].error, std::optional<QString>(QStringLiteral("poll_error")));
}

void TstRunTranscript::mergeReasoning_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("expected");
    // Fresh reasoning that extends the target replaces it; a fresh part already at the end of the
    // target adds nothing; anything else is appended after a newline.
    QTest::newRow("continues") << QStringLiteral("abc") << QStringLiteral("abcdef") << QStringLiteral("abcdef");
    QTest::newRow("tail already there") << QStringLiteral("abcdef") << QStringLiteral("def")
                                        << QStringLiteral("abcdef");
    QTest::newRow("different") << QStringLiteral("abc") << QStringLiteral("xyz") << QStringLiteral("abc\nxyz");
    QTest::newRow("fresh empty") << QStringLiteral("abc") << QString() << QStringLiteral("abc");
    QTest::newRow("target empty") << QString() << QStringLiteral("xyz") << QStringLiteral("xyz");
}

void TstRunTranscript::mergeReasoning() {
    QFETCH(QString, target);
    QFETCH(QString, fresh);
    QFETCH(QString, expected);
    // Maps empty text to no value, since the columns are plain strings.
    auto opt = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    QCOMPARE(rt::mergeReasoning(opt(target), opt(fresh)).value_or(QString()), expected);
}

void TstRunTranscript::mergeBubble() {
    // The target is a streaming placeholder with a hint, a notice, step c1 without a result, one
    // file and a time; the fresh bubble brings text, c1 with a result, a new c2, the same file
    // again and a second file.
    ChatMessage target = bubble(QStringLiteral("assistant"), QString(), true);
    target.hintText = QStringLiteral("hint");
    target.errorMessage = QStringLiteral("old notice");
    ToolStep running{QStringLiteral("c1"), QStringLiteral("web_search"), {}, std::nullopt};
    target.toolSteps << running;
    target.attachedFiles << AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/a.md"),
                                                         QStringLiteral("th"));
    target.time = QStringLiteral("09:00");

    ChatMessage fresh = bubble(QStringLiteral("assistant"), QStringLiteral("进展"));
    fresh.toolSteps << ToolStep{QStringLiteral("c1"), QStringLiteral("web_search"), {}, QStringLiteral("结果")}
                    << ToolStep{QStringLiteral("c2"), QStringLiteral("get_kline"), {}, std::nullopt};
    fresh.attachedFiles << AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/a.md"),
                                                        QStringLiteral("th"))
                        << AttachedFile::fromServerPath(QStringLiteral("/mnt/user-data/outputs/b.md"),
                                                        QStringLiteral("th"));

    // Steps already shown keep their first state; the notice goes, the hint and time stay.
    ChatMessage merged = rt::mergeBubble(target, fresh, false);
    QCOMPARE(merged.content, QStringLiteral("进展"));
    QVERIFY(merged.streaming);
    // c2 is added while c1 keeps the state it first had, without the fresh result.
    QCOMPARE(merged.toolSteps.size(), 2);
    QVERIFY(!merged.toolSteps[0].result);
    // The file with the same server path is not repeated, so only b.md is added, giving two files.
    QCOMPARE(merged.attachedFiles.size(), 2);
    QCOMPARE(merged.hintText, std::optional<QString>(QStringLiteral("hint")));
    QVERIFY(!merged.errorMessage);
    // The target's time is kept here; the next call shows a fresh time replacing it.
    QCOMPARE(merged.time, std::optional<QString>(QStringLiteral("09:00")));

    // The step-limit text is not shown while the run goes on.
    fresh.content = rt::stepLimitText();
    fresh.time = QStringLiteral("09:05");
    // With the flag true, fresh content equal to stepLimitText is dropped rather than shown.
    merged = rt::mergeBubble(target, fresh, true);
    QCOMPARE(merged.content, QString());
    QCOMPARE(merged.time, std::optional<QString>(QStringLiteral("09:05")));
}

void TstRunTranscript::mergeBubbleAddsCallsWithoutIds() {
    // Several new calls without an id, and files without a server path, are each new: none of them
    // is in the target yet.
    ChatMessage target = bubble(QStringLiteral("assistant"), QString(), true);
    // c1 is matched by id, so it is not added again; the two id-less steps and the two files
    // without a server path are each added.
    target.toolSteps << ToolStep{QStringLiteral("c1"), QStringLiteral("web_search"), {}, std::nullopt};
    ChatMessage fresh = bubble(QStringLiteral("assistant"), QString());
    fresh.toolSteps << ToolStep{QStringLiteral("c1"), QStringLiteral("web_search"), {}, QStringLiteral("r")}
                    << ToolStep{QString(), QStringLiteral("get_kline"), {}, std::nullopt}
                    << ToolStep{QString(), QStringLiteral("get_news"), {}, std::nullopt};
    AttachedFile local;
    local.fileName = QStringLiteral("a.md");
    AttachedFile other = local;
    other.fileName = QStringLiteral("b.md");
    fresh.attachedFiles << local << other;
    ChatMessage merged = rt::mergeBubble(target, fresh, false);
    QStringList names;
    for (const ToolStep &step : merged.toolSteps) names << step.name;
    QCOMPARE(names,
             (QStringList{QStringLiteral("web_search"), QStringLiteral("get_kline"), QStringLiteral("get_news")}));
    QCOMPARE(merged.attachedFiles.size(), 2);

    // Once the target shows a call without an id, a later merge adds no second copy of it.
    merged = rt::mergeBubble(merged, fresh, false);
    // Merging the same fresh bubble again leaves three steps and two files.
    QCOMPARE(merged.toolSteps.size(), 3);
    QCOMPARE(merged.attachedFiles.size(), 2);
}

void TstRunTranscript::freshAnswerSkipsRepeatAndEmpty() {
    ChatMessage finished = bubble(QStringLiteral("assistant"), QStringLiteral("答"));
    finished.toolSteps << ToolStep{QStringLiteral("c1"), QStringLiteral("s"), {}, QStringLiteral("r")};
    // The transcript ends with a finished answer and then an empty streaming placeholder.
    const QList<ChatMessage> transcript{bubble(QStringLiteral("user"), QStringLiteral("问")), finished,
                                        bubble(QStringLiteral("assistant"), QString(), true)};
    ChatMessage same = finished;
    same.toolSteps[0].result.reset();  // results are not compared
    // An answer that matches the finished one in content and step names gives nothing, even though
    // the tool result differs.
    QVERIFY(!rt::freshAnswer(transcript, {bubble(QStringLiteral("user"), QStringLiteral("问")), same}));
    ChatMessage other = same;
    other.toolSteps[0].name = QStringLiteral("t");
    // Changing only a step name makes the answer fresh, so step names take part in the comparison.
    QVERIFY(rt::freshAnswer(transcript, {other}));
    // An empty assistant bubble, or a list holding only user bubbles, gives no fresh answer.
    QVERIFY(!rt::freshAnswer(transcript, {bubble(QStringLiteral("assistant"), QString())}));
    QVERIFY(!rt::freshAnswer(transcript, {bubble(QStringLiteral("user"), QStringLiteral("只有用户"))}));
    // The newest of several answers is the one merged.
    const auto fresh = rt::freshAnswer(transcript, {bubble(QStringLiteral("assistant"), QStringLiteral("一")),
                                                    bubble(QStringLiteral("assistant"), QStringLiteral("二"))});
    // Of two answers in the fresh list, the last one is returned.
    QCOMPARE(fresh->content, QStringLiteral("二"));
}

MIREL_TEST_MAIN(TstRunTranscript)
#include "tst_run_transcript.moc"
