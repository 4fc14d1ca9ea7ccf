// Agent-server routes: threads (create, get, patch, delete, search, state), runs (start, list,
// cancel, messages), thread messages, artifacts (list and download), and the model and agent
// catalogues. A started run is finished at once with a short answer; it costs credits.
#include "standin/chat_state.h"
#include "standin/credit_state.h"
#include "standin/routes_chat_runs.h"
#include "standin/server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace standin {

namespace {

const QString kThreads = QStringLiteral("/api/deerflow/api/threads");

Reply notFound(const QString &what) { return Reply::json(QJsonObject{{QStringLiteral("detail"), what + QStringLiteral(" not found")}}, 404); }

QString textOf(const QJsonValue &content) {
    if (content.isString()) return content.toString();
    QStringList parts;
    for (const QJsonValue &p : content.toArray()) {
        const QJsonObject o = p.toObject();
        if (o.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("text"))) parts << o.value(QStringLiteral("text")).toString();
    }
    return parts.join(QLatin1Char('\n'));
}

QString reportMarkdown(const QString &title, const QString &body) {
    return QStringLiteral("# %1\n\n%2\n\n## 风险提示\n\n以上内容基于公开数据整理，仅供研究参考。\n").arg(title, body);
}

}  // namespace

void ChatState::seed() {
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // 1. A quick answer with one tool call.
    {
        const QDateTime t0 = now.addDays(-1).addSecs(-3600);
        ThreadRec &t = createThread(QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a01"),
                                    QJsonObject{{QStringLiteral("title"), QStringLiteral("贵州茅台基本面分析")},
                                                {QStringLiteral("taskType"), QStringLiteral("chat")}},
                                    t0);
        setTitle(t, QStringLiteral("贵州茅台(600519)基本面分析"));
        const QString call = QStringLiteral("call_quote_600519");
        addRun(t, QStringLiteral("0b7a6c55-1d2e-4f30-8a9b-600519000001"), QStringLiteral("success"),
               QJsonObject{{QStringLiteral("taskType"), QStringLiteral("chat")}}, QStringLiteral("agent"),
               {{human(QStringLiteral("分析一下贵州茅台(600519)的基本面"), t0), QStringLiteral("user")},
                {ai(QString(), QJsonArray{toolCall(call, QStringLiteral("get_stock_financials"), QJsonObject{{QStringLiteral("code"), QStringLiteral("600519")}, {QStringLiteral("periods"), 4}})},
                    QStringLiteral("用户关心茅台的基本面，先取最近四个报告期的财务数据。"), t0.addSecs(3)),
                 QStringLiteral("lead_agent")},
                {tool(call, QStringLiteral("get_stock_financials"),
                      QStringLiteral("{\"revenue_yoy\":\"15.7%\",\"net_profit_yoy\":\"15.2%\",\"gross_margin\":\"91.9%\",\"roe\":\"34.6%\"}"), t0.addSecs(5)),
                 QStringLiteral("lead_agent")},
                {ai(QStringLiteral("## 贵州茅台(600519)基本面要点\n\n- **营收与利润**：最近一期营收同比增长 15.7%，归母净利润同比增长 15.2%，增速稳健。\n"
                                   "- **盈利能力**：毛利率约 91.9%，ROE 约 34.6%，在 A 股消费板块中处于领先水平。\n"
                                   "- **关注点**：批价波动与渠道库存变化，可结合经销商数据跟踪。"),
                    QJsonArray(), QString(), t0.addSecs(18)),
                 QStringLiteral("lead_agent")}},
               t0);
    }

    // 2. A deep research run of a built-in agent that saved a report file.
    {
        const QDateTime t0 = now.addDays(-2).addSecs(-7200);
        ThreadRec &t = createThread(QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a02"),
                                    QJsonObject{{QStringLiteral("title"), QStringLiteral("宁德时代产业链研究")},
                                                {QStringLiteral("taskType"), QStringLiteral("agent")},
                                                {QStringLiteral("agent_name"), QStringLiteral("Industry-Industrial-Chain-Research-Agent")}},
                                    t0);
        const QString path = QStringLiteral("/mnt/user-data/outputs/宁德时代产业链研究报告.md");
        setTitle(t, QStringLiteral("宁德时代产业链深度研究报告已保存至 %1，请查看").arg(path));
        const QString search = QStringLiteral("call_search_300750"), present = QStringLiteral("call_present_300750");
        addRun(t, QStringLiteral("0b7a6c55-1d2e-4f30-8a9b-300750000001"), QStringLiteral("success"),
               QJsonObject{{QStringLiteral("taskType"), QStringLiteral("agent")},
                           {QStringLiteral("agent_name"), QStringLiteral("Industry-Industrial-Chain-Research-Agent")}},
               QStringLiteral("lead_agent"),
               {{human(QStringLiteral("研究宁德时代(300750)的上下游产业链格局"), t0), QStringLiteral("user")},
                {ai(QStringLiteral("宁德时代产业链研究"), QJsonArray(), QString(), t0.addSecs(1)), QStringLiteral("middleware:title_generation")},
                {ai(QString(), QJsonArray{toolCall(search, QStringLiteral("web_search"), QJsonObject{{QStringLiteral("query"), QStringLiteral("宁德时代 上游 锂资源 正极材料 2025")}})},
                    QStringLiteral("先梳理上游原材料，再看中游电芯与下游整车客户。"), t0.addSecs(4)),
                 QStringLiteral("lead_agent")},
                {tool(search, QStringLiteral("web_search"), QStringLiteral("检索到 12 条相关资讯：碳酸锂价格企稳、磷酸铁锂正极产能扩张……"), t0.addSecs(9)),
                 QStringLiteral("lead_agent")},
                {ai(QString(), QJsonArray{toolCall(present, QStringLiteral("present_files"), QJsonObject{{QStringLiteral("filepaths"), QJsonArray{path}}})},
                    QString(), t0.addSecs(60)),
                 QStringLiteral("lead_agent")},
                {tool(present, QStringLiteral("present_files"), QStringLiteral("已展示 1 个文件"), t0.addSecs(61)), QStringLiteral("lead_agent")},
                {ai(QStringLiteral("已完成宁德时代产业链研究：上游锂资源价格企稳，中游电芯市占率保持领先，下游储能需求成为新的增长点。\n\n"
                                   "报告已保存至 %1，请查看").arg(path),
                    QJsonArray(), QString(), t0.addSecs(64)),
                 QStringLiteral("lead_agent")}},
               t0);
        addArtifact(t, path,
                    reportMarkdown(QStringLiteral("宁德时代(300750)产业链研究报告"),
                                   QStringLiteral("## 上游\n\n碳酸锂价格自高位回落后企稳，公司通过参股锂矿保障供应。\n\n"
                                                  "## 中游\n\n动力电池全球市占率约 37%，麒麟电池与神行电池放量。\n\n"
                                                  "## 下游\n\n整车客户覆盖主流车企，储能业务增速较快。\n\n"
                                                  "| 环节 | 代表公司 | 景气度 |\n|---|---|---|\n| 锂资源 | 天齐锂业 | 企稳 |\n| 正极材料 | 湖南裕能 | 回升 |\n| 储能集成 | 阳光电源 | 较高 |"))
                        .toUtf8(),
                    t0.addSecs(60));
    }

    // 3. A pinned chat.
    {
        const QDateTime t0 = now.addDays(-4);
        ThreadRec &t = createThread(QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a03"),
                                    QJsonObject{{QStringLiteral("title"), QStringLiteral("比亚迪近期技术面走势")},
                                                {QStringLiteral("taskType"), QStringLiteral("chat")},
                                                {QStringLiteral("pinned"), true}},
                                    t0);
        setTitle(t, QStringLiteral("比亚迪近期技术面走势"));
        addRun(t, QStringLiteral("0b7a6c55-1d2e-4f30-8a9b-002594000001"), QStringLiteral("success"),
               QJsonObject{{QStringLiteral("taskType"), QStringLiteral("chat")}}, QStringLiteral("agent"),
               {{human(QStringLiteral("比亚迪(002594)最近的技术面怎么样？"), t0), QStringLiteral("user")},
                {ai(QStringLiteral("比亚迪(002594)日线处于 60 日均线上方，MACD 在零轴附近金叉，成交量温和放大；短期关注前高附近的压力位。"),
                    QJsonArray(), QString(), t0.addSecs(12)),
                 QStringLiteral("lead_agent")}},
               t0);
    }

    // 4. A run that failed.
    {
        const QDateTime t0 = now.addDays(-6);
        ThreadRec &t = createThread(QStringLiteral("5b1f0c2e-8d3a-4f6b-9a21-0c7e4d2f1a04"),
                                    QJsonObject{{QStringLiteral("title"), QStringLiteral("今日A股市场情绪")},
                                                {QStringLiteral("taskType"), QStringLiteral("agent")}},
                                    t0);
        addRun(t, QStringLiteral("0b7a6c55-1d2e-4f30-8a9b-000001000001"), QStringLiteral("error"),
               QJsonObject{{QStringLiteral("taskType"), QStringLiteral("agent")}}, QStringLiteral("lead_agent"),
               {{human(QStringLiteral("今天A股市场情绪如何？"), t0), QStringLiteral("user")}}, t0, QStringLiteral("模型调用超时"));
    }

    const auto model = [](const char *name, const char *id, const char *display, const char *description, bool thinking, bool effort) {
        return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("model"), QString::fromUtf8(id)},
                           {QStringLiteral("display_name"), QString::fromUtf8(display)},
                           {QStringLiteral("description"), QString::fromUtf8(description)},
                           {QStringLiteral("supports_thinking"), thinking},
                           {QStringLiteral("supports_reasoning_effort"), effort}};
    };
    models = QJsonArray{model("deepseek-v3", "deepseek-chat", "DeepSeek V3", "通用投研问答，响应快", false, false),
                        model("deepseek-r1", "deepseek-reasoner", "DeepSeek R1", "深度推理，适合复杂研究", true, true),
                        model("qwen-max", "qwen-max-latest", "通义千问 Max", "长文本研报解读", false, false)};

    const auto agent = [](const char *name, const char *display, const char *description, const char *prompt) {
        return QJsonObject{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("display_name"), QString::fromUtf8(display)},
                           {QStringLiteral("description"), QString::fromUtf8(description)},
                           {QStringLiteral("model"), QStringLiteral("deepseek-r1")},
                           {QStringLiteral("tool_groups"), QJsonArray{QStringLiteral("web_search"), QStringLiteral("stock_data")}},
                           {QStringLiteral("skills"), QJsonArray{QStringLiteral("financial-report-analysis")}},
                           {QStringLiteral("soul"), QStringLiteral("严谨、客观，结论必须有数据支撑。")},
                           {QStringLiteral("default_prompt"), QString::fromUtf8(prompt)}};
    };
    // Not in display order on purpose: the client sorts.
    agents = QJsonArray{
        agent("Technical-Analysis-Trading-Agent", "技术分析与交易", "均线、量价与形态分析，给出关键价位", "分析比亚迪(002594)近期的技术面走势"),
        agent("Investment-Research-Agent-Orchestrator", "投研总控", "统筹调度各专业智能体，完成端到端的个股研究", "全面研究贵州茅台(600519)"),
        agent("Fundamental-Equity-Research-Agent", "基本面研究", "财务报表、估值与商业模式分析", "分析贵州茅台(600519)的基本面"),
        agent("Market-Sentiment-Capital-Flow-Analysis-Agent", "市场情绪与资金流向", "北向资金、主力资金与市场情绪跟踪", "今天A股市场情绪如何？"),
        agent("Industry-Industrial-Chain-Research-Agent", "行业与产业链研究", "上下游格局、竞争态势与景气度", "研究宁德时代(300750)的产业链格局"),
        agent("Quantitative-Strategy-Research-Agent", "量化策略研究", "因子回测与策略评估", "回测沪深300动量策略"),
        agent("Multi-factor-Stock-Selection-Strategy-Agent", "多因子选股", "基于质量、价值与动量因子筛选股票", "用多因子模型筛选消费板块股票"),
        agent("Portfolio-Risk-Performance-Attribution-Agent", "组合风险与绩效归因", "组合风险暴露与收益归因", "分析我的自选股组合风险"),
        agent("Macro-Policy-Watcher", "宏观政策观察", "跟踪货币与财政政策对市场的影响", "最近的降准对银行股有什么影响？"),
    };
}

void installChatRoutes(Server &server) {
    // Runs that really run (routes_chat_runs.cpp); installed first, so their routes win.
    installChatRunRoutes(server);

    const auto st = [&server]() -> ChatState & { return server.state<ChatState>(); };

    server.route("POST", kThreads, [st](const Request &r) {
        ChatState &s = st();
        const QJsonObject body = r.json().toObject();
        const QString id = ChatState::newId();
        ChatState::ThreadRec &t = s.createThread(id, body.value(QStringLiteral("metadata")).toObject(), QDateTime::currentDateTimeUtc());
        return Reply::json(t.thread);
    });

    server.route("POST", kThreads + QStringLiteral("/search"), [st](const Request &r) {
        const QJsonObject body = r.json().toObject();
        const int limit = qBound(1, body.value(QStringLiteral("limit")).toInt(20), 100);
        const int offset = qMax(0, body.value(QStringLiteral("offset")).toInt());
        QList<QJsonObject> all;
        for (const ChatState::ThreadRec &t : std::as_const(st().threads)) all << t.thread;
        std::sort(all.begin(), all.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("updated_at")).toString() > b.value(QStringLiteral("updated_at")).toString();
        });
        QJsonArray out;
        for (qsizetype i = offset; i < all.size() && out.size() < limit; ++i) out.append(all[i]);
        return Reply::json(out);
    });

    server.route("GET", kThreads + QStringLiteral("/:id"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        return t ? Reply::json(t->thread) : notFound(QStringLiteral("Thread"));
    });

    server.route("PATCH", kThreads + QStringLiteral("/:id"), [st](const Request &r) {
        ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        QJsonObject metadata = t->thread.value(QStringLiteral("metadata")).toObject();
        const QJsonObject changes = r.json().toObject().value(QStringLiteral("metadata")).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) metadata.insert(it.key(), it.value());
        t->thread.insert(QStringLiteral("metadata"), metadata);
        t->thread.insert(QStringLiteral("updated_at"), ChatState::iso(QDateTime::currentDateTimeUtc()));
        return Reply::json(t->thread);
    });

    server.route("DELETE", kThreads + QStringLiteral("/:id"), [st](const Request &r) {
        ChatState &s = st();
        const QString id = r.params.value(QStringLiteral("id"));
        ChatState::ThreadRec *t = s.thread(id);
        if (!t) return notFound(QStringLiteral("Thread"));
        for (const QString &runId : std::as_const(t->runIds)) s.runs.remove(runId);
        s.threads.remove(id);
        return Reply::json(QJsonObject());
    });

    server.route("GET", kThreads + QStringLiteral("/:id/state"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        return Reply::json(QJsonObject{{QStringLiteral("values"), t->thread.value(QStringLiteral("values"))},
                                       {QStringLiteral("next"), QJsonArray()},
                                       {QStringLiteral("tasks"), QJsonArray()},
                                       {QStringLiteral("metadata"), t->thread.value(QStringLiteral("metadata"))},
                                       {QStringLiteral("created_at"), t->thread.value(QStringLiteral("updated_at"))}});
    });

    server.route("GET", kThreads + QStringLiteral("/:id/runs"), [st](const Request &r) {
        ChatState &s = st();
        const ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        QJsonArray out;  // newest first
        for (auto it = t->runIds.crbegin(); it != t->runIds.crend(); ++it) out.append(s.runs.value(*it).record);
        return Reply::json(out);
    });

    server.route("POST", kThreads + QStringLiteral("/:id/runs"), [&server, st](const Request &r) {
        ChatState &s = st();
        ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        const QJsonObject body = r.json().toObject();
        const QJsonArray inputMessages = body.value(QStringLiteral("input")).toObject().value(QStringLiteral("messages")).toArray();
        const QString question = textOf(inputMessages.isEmpty() ? QJsonValue() : inputMessages.last().toObject().value(QStringLiteral("content"))).trimmed();
        if (question.isEmpty()) return Reply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("input.messages is empty")}}, 422);
        const QJsonObject metadata = body.value(QStringLiteral("metadata")).toObject();
        const QString assistant = body.value(QStringLiteral("assistant_id")).toString(QStringLiteral("agent"));
        const bool deep = metadata.value(QStringLiteral("taskType")) == QJsonValue(QStringLiteral("agent")) || assistant == QLatin1String("lead_agent");
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        const QString runId = ChatState::newId();

        QList<QPair<QJsonObject, QString>> records;
        records.append({ChatState::human(question, t0), QStringLiteral("user")});
        const QString call = QStringLiteral("call_") + runId.left(8);
        records.append({ChatState::ai(QString(), QJsonArray{ChatState::toolCall(call, QStringLiteral("web_search"), QJsonObject{{QStringLiteral("query"), question}})},
                                      QStringLiteral("先检索与问题相关的最新公开信息。"), t0.addMSecs(300)),
                        QStringLiteral("lead_agent")});
        records.append({ChatState::tool(call, QStringLiteral("web_search"), QStringLiteral("检索到 8 条相关资讯与公告摘要。"), t0.addMSecs(600)),
                        QStringLiteral("lead_agent")});
        QString answer = QStringLiteral("关于「%1」的要点：\n\n1. 近期公开信息显示基本面未见明显变化。\n2. 估值处于历史中位附近。\n3. 建议结合自身风险偏好审慎判断。").arg(question);
        if (deep) {
            const QString path = QStringLiteral("/mnt/user-data/outputs/研究报告_%1.md").arg(runId.left(8));
            const QString present = QStringLiteral("call_present_") + runId.left(8);
            records.append({ChatState::ai(QString(), QJsonArray{ChatState::toolCall(present, QStringLiteral("present_files"), QJsonObject{{QStringLiteral("filepaths"), QJsonArray{path}}})},
                                          QString(), t0.addMSecs(900)),
                            QStringLiteral("lead_agent")});
            records.append({ChatState::tool(present, QStringLiteral("present_files"), QStringLiteral("已展示 1 个文件"), t0.addMSecs(950)), QStringLiteral("lead_agent")});
            s.addArtifact(*t, path, reportMarkdown(question, answer).toUtf8(), t0);
            answer += QStringLiteral("\n\n完整报告已生成，见附件。");
        }
        records.append({ChatState::ai(answer, QJsonArray(), QString(), t0.addSecs(1)), QStringLiteral("lead_agent")});

        QJsonObject threadMetadata = t->thread.value(QStringLiteral("metadata")).toObject();
        for (auto it = metadata.begin(); it != metadata.end(); ++it) {
            if (!threadMetadata.contains(it.key())) threadMetadata.insert(it.key(), it.value());
        }
        t->thread.insert(QStringLiteral("metadata"), threadMetadata);
        if (t->thread.value(QStringLiteral("values")).toObject().value(QStringLiteral("title")).toString().isEmpty())
            s.setTitle(*t, question.left(24));
        ChatState::Run &run = s.addRun(*t, runId, QStringLiteral("success"), metadata, assistant, records, t0);

        const QString model = body.value(QStringLiteral("context")).toObject().value(QStringLiteral("model_name")).toString(deep ? QStringLiteral("deepseek-r1") : QStringLiteral("deepseek-v3"));
        server.state<CreditState>().consume(deep ? 15.6 : 2.4, model, runId,
                                            (deep ? QStringLiteral("深度研究：") : QStringLiteral("速答：")) + question.left(30));
        return Reply::json(run.record);
    });

    server.route("POST", kThreads + QStringLiteral("/:id/runs/:runId/cancel"), [st](const Request &r) {
        ChatState &s = st();
        if (!s.runs.contains(r.params.value(QStringLiteral("runId")))) return notFound(QStringLiteral("Run"));
        ChatState::Run &run = s.runs[r.params.value(QStringLiteral("runId"))];
        const QString status = run.record.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("pending") || status == QLatin1String("running")) run.record.insert(QStringLiteral("status"), QStringLiteral("interrupted"));
        return Reply::json(run.record);
    });

    server.route("GET", kThreads + QStringLiteral("/:id/runs/:runId/messages"), [st](const Request &r) {
        ChatState &s = st();
        const QString runId = r.params.value(QStringLiteral("runId"));
        if (!s.thread(r.params.value(QStringLiteral("id"))) || !s.runs.contains(runId)) return notFound(QStringLiteral("Run"));
        const int limit = qBound(1, r.queryValue(QStringLiteral("limit")).isEmpty() ? 50 : r.queryValue(QStringLiteral("limit")).toInt(), 200);
        const QString before = r.queryValue(QStringLiteral("before_seq"));
        QJsonArray data;
        bool more = false;
        for (const QJsonObject &m : std::as_const(s.runs[runId].messages)) {
            if (!before.isEmpty() && m.value(QStringLiteral("seq")).toInteger() >= before.toLongLong()) continue;
            if (data.size() >= limit) {
                more = true;
                break;
            }
            data.append(m);
        }
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), more}});
    });

    server.route("GET", kThreads + QStringLiteral("/:id/messages"), [st](const Request &r) {
        ChatState &s = st();
        const ChatState::ThreadRec *t = s.thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        const int limit = qBound(1, r.queryValue(QStringLiteral("limit")).isEmpty() ? 100 : r.queryValue(QStringLiteral("limit")).toInt(), 500);
        QJsonArray data;
        bool more = false;
        for (const QString &runId : t->runIds) {
            for (const QJsonObject &m : std::as_const(s.runs[runId].messages)) {
                if (data.size() >= limit) more = true;
                else data.append(m);
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("has_more"), more}});
    });

    // The listing must be registered before the download, whose "*" also matches an empty rest.
    server.route("GET", kThreads + QStringLiteral("/:id/artifacts"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        return Reply::json(st().artifactList(*t));
    });

    server.route("GET", kThreads + QStringLiteral("/:id/artifacts/*"), [st](const Request &r) {
        const ChatState::ThreadRec *t = st().thread(r.params.value(QStringLiteral("id")));
        if (!t) return notFound(QStringLiteral("Thread"));
        const QString path = QLatin1Char('/') + r.params.value(QStringLiteral("*"));
        for (const ChatState::Artifact &a : t->artifacts) {
            if (a.virtualPath == path) {
                Reply reply = Reply::raw(a.content, a.virtualPath.endsWith(QLatin1String(".md")) ? "text/markdown; charset=utf-8" : "application/octet-stream");
                return reply;
            }
        }
        return notFound(QStringLiteral("Artifact"));
    });

    server.route("GET", QStringLiteral("/api/uc/models"), [st](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("models"), st().models}});
    });

    server.route("GET", QStringLiteral("/api/uc/agents"), [st](const Request &) {
        return Reply::envelope(QJsonObject{{QStringLiteral("agents"), st().agents}});
    });
}

}  // namespace standin
