// Renders the message bubbles of a conversation in both themes and saves the pictures (see
// screenshot.h for the folder), so a person can look at them; checks the drawn colours where the
// look carries a state.
#include "bubble_samples.h"
#include "data/config/agent_config.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/chat_palette.h"
#include "design/widgets/app_button.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/markdown_view.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/chat_input.h"
#include "features/chat/clamped_text.h"
#include "features/chat/copy_button.h"
#include "features/chat/message_bubble.h"
#include "features/chat/message_list_view.h"
#include "features/chat/tool_steps_section.h"
#include "features/chat/welcome_state.h"
#include "messages_model.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Bubbles are stacked top to bottom with no margins and 20 px between them. Each bubble gets the
// same user nickname before the optional tune callback runs, so tune may override it. tune
// receives each bubble with its index in messages, so a caller can change one bubble by its
// position. The page is returned without a parent, and the caller owns it.
QWidget *column(const QList<ChatMessage> &messages, const std::function<void(MessageBubble *, int)> &tune = {}) {
    auto *page = new QWidget();
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(20);
    for (int i = 0; i < messages.size(); ++i) {
        // The bubble is created without a parent; adding it to the layout puts it under page, so
        // deleting page deletes every bubble.
        auto *b = new MessageBubble(messages[i]);
        b->setUserNickname(QStringLiteral("李雷"));
        if (tune) tune(b, i);
        l->addWidget(b);
    }
    return page;
}

}  // namespace

class TestBubbleGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Created once before the test functions run and kept in env_ until the test object is
    // destroyed.
    void initTestCase() { env_ = std::make_unique<testenv::TestEnv>(false); }

    // Renders a four-message exchange: a question, a finished reply with reasoning, a 12 s
    // thinking time, tool steps and a table, a second question, and an empty reply still
    // streaming. Only that both pictures are non-null is checked.
    void conversation() {
        MIREL_PICTURES_ONLY();
        auto make = [] {
            ChatMessage thinking = samples::assistant(QString());
            thinking.streaming = true;
            // Clearing time leaves the streaming reply without a timestamp, as for a reply not yet
            // finished.
            thinking.time.reset();
            ChatMessage steps = samples::assistant(QString::fromUtf8(samples::kTableAnswer));
            steps.reasoningContent = QStringLiteral("先检索年报，再对比");
            steps.thinkingDuration = 12;
            steps.toolSteps = samples::researchSteps(false);
            return column({samples::user(QStringLiteral("帮我分析一下贵州茅台最近两年的财务表现")), steps,
                           samples::user(QStringLiteral("估值怎么算？")), thinking},
                          [](MessageBubble *b, int i) {
                              // Only index 1, the reply with steps, is expanded; the other bubbles
                              // stay as built.
                              if (i == 1) b->setExpanded(true);
                          });
        };
        // 960 is passed as the width; the pair comes back as light then dark, as bound here.
        const auto [light, dark] = screenshot::renderBoth(make, QStringLiteral("bubbles_conversation"), 960);
        QVERIFY(!light.isNull());
        QVERIFY(!dark.isNull());
    }

    // Each theme's drawn colours are its tokens: the canvas, the user's gradient from its start to
    // its end, both avatar discs (the user's outlined) and the credit card's fill.
    void drawnColoursFollowTheTokens_data() {
        // Brightness is stored as an int in the data column and cast back to Brightness in the
        // test.
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << int(Brightness::light);
        QTest::newRow("dark") << int(Brightness::dark);
    }
    void drawnColoursFollowTheTokens() {
        QFETCH(int, brightness);
        const Brightness b = Brightness(brightness);
        const QString question = QStringLiteral("帮我分析一下贵州茅台最近两年的财务表现");
        ChatMessage credit = samples::assistant(QStringLiteral("积分余额不足，请充值后使用"));
        // With this error set, the bubble is expected to carry a CreditErrorCard, which the test
        // looks up below.
        credit.error = QStringLiteral("credit_insufficient");
        // The theme is applied before rendering so the widgets are drawn with this brightness's
        // tokens.
        screenshot::applyTheme(b);
        screenshot::Shot shot = screenshot::render(column({samples::user(question), credit}), b, 960);
        // Taking the host into a unique_ptr deletes it when the test returns, including the early
        // return of a failed QVERIFY.
        std::unique_ptr<QWidget> host(shot.host);
        const QColor canvas = AppTheme::of(b).canvas;
        // Pixel (2, 2) lies in the page's top-left corner and must match the canvas; on failure,
        // the drawn colour's name is printed.
        QVERIFY2(screenshot::near(shot.image.pixelColor(2, 2), canvas), qPrintable(shot.image.pixelColor(2, 2).name()));
        // pixelOf maps a point given in a child widget's coordinates into shot.widget's before
        // sampling, so each check can name points relative to the widget it tests.
        const auto pixelOf = [&shot](QWidget *w, QPoint at) { return shot.at(w->mapTo(shot.widget, at)); };

        QWidget *userBox = nullptr;
        // The user's box is the parent of the label whose text is the question; if several labels
        // matched, the last one found would win.
        for (QLabel *label : shot.widget->findChildren<QLabel *>()) {
            if (label->text() == question) userBox = label->parentWidget();
        }
        QVERIFY(userBox);
        const ChatPalette::UserBubbleStyle user = ChatPalette::userBubble(b);
        // Sampling at mid-height, 2 px in from the left and 3 px in from the right, reads the
        // gradient near its two ends, each within a distance of 10.
        const int mid = userBox->height() / 2;
        QVERIFY(screenshot::near(pixelOf(userBox, QPoint(2, mid)), user.gradientStart, 10));
        QVERIFY(screenshot::near(pixelOf(userBox, QPoint(userBox->width() - 3, mid)), user.gradientEnd, 10));

        const ChatPalette::AvatarStyle avatar = ChatPalette::avatar(b);
        int avatars = 0;
        for (BubbleAvatar *disc : shot.widget->findChildren<BubbleAvatar *>()) {
            // The expected colour is the disc's fill blended over the canvas, read at x 5 on the
            // disc's mid-height line.
            const QColor fill = disc->isUser() ? avatar.userFill : avatar.assistantFill;
            const QColor drawn = pixelOf(disc, QPoint(5, BubbleAvatar::kSize / 2));
            QVERIFY2(screenshot::near(drawn, screenshot::blend(fill, canvas)),
                     qPrintable(drawn.name() + QLatin1Char(' ') + screenshot::blend(fill, canvas).name()));
            // The user's disc, on a fill about the canvas's colour, has its ring to be seen by.
            if (disc->isUser()) {
                // x 0 on the mid-height line is the disc's left edge, where the ring is drawn. It
                // must differ from the canvas by more than 12, so the user's disc stands out even
                // though its fill is close to the canvas.
                const QColor rim = pixelOf(disc, QPoint(0, BubbleAvatar::kSize / 2));
                QVERIFY2(!screenshot::near(rim, canvas, 12), qPrintable(rim.name() + QLatin1Char(' ') + canvas.name()));
            }
            ++avatars;
        }
        // Exactly two discs are expected, one for each message in the column.
        QCOMPARE(avatars, 2);

        auto *card = shot.widget->findChild<CreditErrorCard *>();
        QVERIFY(card);
        // The card body is taken as the recharge button's parent. The point 12 px in from its left
        // at mid-height must show the card's fill blended over the canvas.
        QWidget *cardBody = card->rechargeButton()->parentWidget();
        const QColor cardFill = screenshot::blend(ChatPalette::creditCard(b).fill, canvas);
        QVERIFY2(screenshot::near(pixelOf(cardBody, QPoint(12, cardBody->height() / 2)), cardFill),
                 qPrintable(pixelOf(cardBody, QPoint(12, cardBody->height() / 2)).name() + QLatin1Char(' ') +
                            cardFill.name()));
    }

    // Pictures a code answer with its reasoning cleared and a longer answer with
    // researchSteps(true). The result of renderBoth is not checked.
    void codeAndLong() {
        MIREL_PICTURES_ONLY();
        auto make = [] {
            ChatMessage code = samples::assistant(QString::fromUtf8(samples::kCodeAnswer));
            code.reasoningContent = QString();
            ChatMessage longer = samples::assistant(samples::longAnswer(2));
            longer.toolSteps = samples::researchSteps(true);
            return column({code, longer});
        };
        screenshot::renderBoth(make, QStringLiteral("bubbles_code_long"), 960);
    }

    // A table too wide for the bubble (with its sideways bar), a long one built in parts, and
    // lists numbered past 100, one nested in an item.
    void tablesAndNumbers() {
        MIREL_PICTURES_ONLY();
        auto make = [] {
            // The header row continues on the same line as the opening bar; there are 30 columns,
            // two identical value rows, and a paragraph after the table.
            QString wide = QStringLiteral("各季度指标：\n\n|");
            QString rule = QStringLiteral("|"), row = QStringLiteral("|");
            for (int c = 1; c <= 30; ++c) {
                wide += QStringLiteral(" 指标%1 |").arg(c);
                rule += QStringLiteral("---|");
                row += QStringLiteral(" %1.5 |").arg(100 + c * 7);
            }
            wide += QLatin1Char('\n') + rule + QLatin1Char('\n') + row + QLatin1Char('\n') + row +
                    QStringLiteral("\n\n表后说明。");
            QString longTable = QStringLiteral("| 日期 | 收盘 | 备注 |\n|---|---:|---|\n");
            // Twenty rows, with days zero-padded to two digits; every fifth row is marked 放量 and
            // the rest get a dash.
            for (int r = 1; r <= 20; ++r)
                longTable += QStringLiteral("| 2024-05-%1 | %2 | %3 |\n")
                                 .arg(r, 2, 10, QLatin1Char('0'))
                                 .arg(1650 + r * 3)
                                 .arg(r % 5 == 0 ? QStringLiteral("放量") : QStringLiteral("—"));
            // Bullets with a continuation paragraph, a numbered item with its own continuation,
            // then a bullet whose nested items, indented two spaces, run from 99 to 102, crossing
            // from two digits to three.
            QString list = QStringLiteral("- 第一项\n\n  续段落\n- 第二项\n\n1. 编号\n\n   编号续段\n\n- 要点\n\n");
            for (int n = 99; n <= 102; ++n) list += QStringLiteral("  %1. 第 %1 条说明\n").arg(n);
            list += QLatin1Char('\n');
            // A top-level list from 98 to 103, which also crosses into three digits.
            for (int n = 98; n <= 103; ++n) list += QStringLiteral("%1. 第 %1 条结论\n").arg(n);
            return column({samples::assistant(wide), samples::assistant(longTable), samples::assistant(list)});
        };
        screenshot::renderBoth(make, QStringLiteral("bubbles_tables_numbers"), 960);
    }

    // Four failure states: a credit error, a run error with retry offered, a cancelled reply with
    // partial text, and a streaming resume placeholder with refresh offered.
    void errors() {
        MIREL_PICTURES_ONLY();
        auto make = [] {
            ChatMessage credit = samples::assistant(QStringLiteral("积分余额不足，请充值后使用"));
            credit.error = QStringLiteral("credit_insufficient");
            ChatMessage failed = samples::assistant(QStringLiteral("运行失败：模型服务暂时不可用"));
            failed.error = QStringLiteral("run_error");
            ChatMessage stopped = samples::assistant(QStringLiteral("截至目前的分析显示，公司现金流"));
            stopped.error = QStringLiteral("task_cancelled");
            ChatMessage resumed = samples::assistant(QString());
            resumed.streaming = true;
            resumed.isResumePlaceholder = true;
            // Indices follow the list order: 1 is the run error and 3 is the resume placeholder.
            return column({credit, failed, stopped, resumed}, [](MessageBubble *b, int i) {
                if (i == 1) b->setRetryOffered(true);
                if (i == 3) b->setRefreshOffered(true);
            });
        };
        screenshot::renderBoth(make, QStringLiteral("bubbles_errors"), 960);
    }

    void inputAndWelcome() {
        MIREL_PICTURES_ONLY();
        auto make = [] {
            auto *page = new QWidget();
            auto *l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(24);
            // One welcome state takes the first of AgentConfig's ordered names and two texts; the
            // next is given nullopt for every argument.
            l->addWidget(
                new WelcomeState(AgentConfig::orderedNames().first(),
                                 QStringLiteral("统筹调度多个专业智能体，完成从数据检索到结论输出的全流程投研。"),
                                 QStringLiteral("投研总调度智能体")));
            l->addWidget(new WelcomeState(std::nullopt, std::nullopt, std::nullopt));
            // Four ChatInput states follow: typed text, welcome with an agent and a default
            // prompt, welcome in agent mode, and a run in progress.
            auto *typing = new ChatInput();
            typing->setText(QStringLiteral("再看看现金流"));
            l->addWidget(typing);
            auto *prompt = new ChatInput();
            prompt->setWelcome(true);
            prompt->setAgent(AgentConfig::orderedNames().first(), QStringLiteral("投研总调度智能体"));
            prompt->setDefaultPrompt(QStringLiteral("请对贵州茅台做一份完整的投资价值分析，包括基本面、估值与风险。"));
            l->addWidget(prompt);
            auto *welcome = new ChatInput();
            welcome->setWelcome(true);
            welcome->setMode(ChatMode::agent);
            l->addWidget(welcome);
            auto *running = new ChatInput();
            running->setRunActive(true);
            l->addWidget(running);
            return page;
        };
        screenshot::renderBoth(make, QStringLiteral("chat_input_welcome"), 960);
    }

    // The list as the chat page shows it: a restored thread, scrolled to its end.
    void transcriptList() {
        MIREL_PICTURES_ONLY();
        // make captures this so the model can be kept in model_: the view receives only a raw
        // pointer, and the model must outlive it.
        auto make = [this] {
            QList<ChatMessage> messages;
            messages << samples::user(QStringLiteral("帮我看看贵州茅台"));
            ChatMessage a = samples::assistant(samples::longAnswer(1));
            a.reasoningContent = QString();
            a.thinkingDuration = 21;
            a.toolSteps = samples::researchSteps(false);
            messages << a << samples::user(QStringLiteral("现金流呢？"));
            ChatMessage streaming = samples::assistant(QStringLiteral("正在整理经营性现金流数据……"));
            streaming.streaming = true;
            streaming.time.reset();
            streaming.toolSteps = samples::researchSteps(true);
            messages << streaming;
            model_ = std::make_unique<MessagesModel>(messages);
            auto *view = new MessageListView();
            view->setFixedHeight(760);
            view->setModel(model_.get());
            view->setUserNickname(QStringLiteral("李雷"));
            // The scroll is queued with a zero-delay single shot on the view, so it runs from the
            // event loop after make has returned the view.
            QTimer::singleShot(0, view, [view] { view->scrollToBottom(); });
            return view;
        };
        // Unlike the other renders, this one passes 1280 and 808 as well; the view's own fixed
        // height is 760.
        screenshot::renderBoth(make, QStringLiteral("transcript_list"), 1280, 808);
    }

private:
    // Holds the model shown by transcriptList's view for as long as the test object lives.
    std::unique_ptr<MessagesModel> model_;
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestBubbleGallery)
#include "tst_bubble_gallery.moc"
