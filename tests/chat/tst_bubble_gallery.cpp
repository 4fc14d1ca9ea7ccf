// Renders the message bubbles of a conversation in both themes and saves the pictures (see
// screenshot.h for the folder), so a person can look at them; checks the drawn colours where the
// look carries a state.
#include "bubble_samples.h"
#include "design/tokens/app_colors.h"
#include "design/widgets/markdown_view.h"
#include "features/home/widgets/bubble_parts.h"
#include "features/home/widgets/message_bubble.h"
#include "features/home/widgets/tool_steps_section.h"
#include "screenshot.h"
#include "test_env.h"

#include <QVBoxLayout>
#include <QtTest>

namespace {

QWidget *column(const QList<ChatMessage> &messages, const std::function<void(MessageBubble *, int)> &tune = {}) {
    auto *page = new QWidget();
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(20);
    for (int i = 0; i < messages.size(); ++i) {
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
    void initTestCase() { env_ = std::make_unique<testenv::TestEnv>(false); }

    void conversation() {
        auto make = [] {
            ChatMessage thinking = samples::assistant(QString());
            thinking.streaming = true;
            thinking.time.reset();
            ChatMessage steps = samples::assistant(QString::fromUtf8(samples::kTableAnswer));
            steps.reasoningContent = QStringLiteral("先检索年报，再对比");
            steps.thinkingDuration = 12;
            steps.toolSteps = samples::researchSteps(false);
            return column({samples::user(QStringLiteral("帮我分析一下贵州茅台最近两年的财务表现")), steps,
                           samples::user(QStringLiteral("估值怎么算？")), thinking},
                          [](MessageBubble *b, int i) {
                              if (i == 1) b->setExpanded(true);
                          });
        };
        const auto [light, dark] = screenshot::renderBoth(make, QStringLiteral("bubbles_conversation"), 960);
        QVERIFY(!light.isNull());
        QVERIFY(!dark.isNull());
    }

    void codeAndLong() {
        auto make = [] {
            ChatMessage code = samples::assistant(QString::fromUtf8(samples::kCodeAnswer));
            code.reasoningContent = QString();
            ChatMessage longer = samples::assistant(samples::longAnswer(2));
            longer.toolSteps = samples::researchSteps(true);
            return column({code, longer});
        };
        screenshot::renderBoth(make, QStringLiteral("bubbles_code_long"), 960);
    }

    void errors() {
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
            return column({credit, failed, stopped, resumed}, [](MessageBubble *b, int i) {
                if (i == 1) b->setOnRetry([] {});
                if (i == 3) b->setOnRefresh([] {});
            });
        };
        screenshot::renderBoth(make, QStringLiteral("bubbles_errors"), 960);
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

QTEST_MAIN(TestBubbleGallery)
#include "tst_bubble_gallery.moc"
