// The transcript list over a model: only the rows in view are built, a model change touches only
// its rows, the list scrolls only when told or by the user, and the buttons go where the rules say.
#include "bubble_samples.h"
#include "data/providers/user_notifier.h"
#include "design/widgets/arc_spinner.h"
#include "design/widgets/markdown_view.h"
#include "features/chat/bubble_avatar.h"
#include "features/chat/bubble_notices.h"
#include "features/chat/bubble_rules.h"
#include "features/chat/clamped_text.h"
#include "features/chat/copy_button.h"
#include "features/chat/message_bubble.h"
#include "features/chat/message_list_view.h"
#include "features/chat/tool_steps_section.h"
#include "messages_model.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QList<ChatMessage> conversation(int n) {
    QList<ChatMessage> out;
    for (int i = 0; out.size() < n; ++i) {
        out << samples::user(QStringLiteral("第 %1 个问题").arg(i));
        if (out.size() < n) {
            ChatMessage a =
                samples::assistant(i % 3 == 0 ? samples::longAnswer(1) : QString::fromUtf8(samples::kTableAnswer));
            a.toolSteps = samples::researchSteps(false);
            a.reasoningContent = QString();
            out << a;
        }
    }
    return out;
}

struct Stage {
    explicit Stage(QList<ChatMessage> messages, int height = 700) : model(std::move(messages)) {
        host = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(host.get());
        l->setContentsMargins(0, 0, 0, 0);
        view = new MessageListView(host.get());
        l->addWidget(view);
        host->resize(1000, height);
        host->show();
        (void)QTest::qWaitForWindowExposed(host.get());
        view->setModel(&model);
    }
    QScrollBar *bar() const { return view->verticalScrollBar(); }
    bool inView(int row) const {
        const QRect r = view->rowRect(row);
        return r.bottom() >= 0 && r.top() < view->viewport()->height();
    }
    std::unique_ptr<QWidget> host;
    MessageListView *view;
    MessagesModel model;
};

}  // namespace

class TestMessageListView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        env_ = std::make_unique<testenv::TestEnv>(false);
        screenshot::applyTheme(Brightness::light);
    }

    // Narrowed through a very small width (as when the window changes layout), a question's row
    // is as tall as its bubble at the final width, not at the width it passed through.
    void rowHeightsFollowTheLastWidth() {
        const QList<ChatMessage> exchange{samples::user(QStringLiteral("请分析贵州茅台的基本面")),
                                          samples::assistant(QStringLiteral("好的。"))};
        Stage s(exchange);
        QTRY_VERIFY(s.view->bubbleAt(0));
        // The row's height is what the shown bubble, laid out at the list's width, needs.
        auto fits = [&s] {
            MessageBubble *question = s.view->bubbleAt(0);
            const int cw = s.view->contentWidth();
            return question && question->width() == cw && s.view->rowRect(0).height() == question->heightForWidth(cw) &&
                   question->height() == question->heightForWidth(cw) &&
                   question->avatar()->geometry().right() < question->width();
        };
        for (const int width : {160, 480}) {
            s.host->resize(width, 700);
            QApplication::processEvents();
        }
        QVERIFY(fits());
        QVERIFY(s.view->rowRect(0).height() < 120);  // one line of text, not the wrapped one of 160 px

        // Rows built anew while the list is hidden (another thread restored behind the loading
        // state) are measured at the list's width too.
        s.host->resize(1000, 700);
        QApplication::processEvents();
        s.view->hide();
        s.model.reset(exchange);
        QApplication::processEvents();
        s.view->show();
        QApplication::processEvents();
        QTRY_VERIFY(s.view->bubbleAt(0));
        QVERIFY(fits());
        QVERIFY(s.view->bubbleAt(0)->userText()->width() < s.view->contentWidth() / 2);
    }

    void buildsOnlyWhatIsInView() {
        Stage s(conversation(200));
        QCOMPARE(s.view->rowCount(), 200);
        QVERIFY(s.view->bubbleAt(0));
        QVERIFY(!s.view->bubbleAt(199));
        QVERIFY(s.view->builtRowCount() < 20);

        s.view->scrollToBottom();
        QVERIFY(s.view->isAtBottom());
        QVERIFY(s.view->bubbleAt(199));
        QVERIFY(s.inView(199));
        QVERIFY(!s.view->bubbleAt(0));
        QVERIFY(s.view->builtRowCount() < 20);
        // The bubble at the end sits where its row is, at the list's content width.
        MessageBubble *last = s.view->bubbleAt(199);
        QCOMPARE(last->geometry(), s.view->rowRect(199));
        QCOMPARE(last->height(), last->heightForWidth(last->width()));
        QCOMPARE(s.view->rowRect(199).bottom() + 1 + MessageListView::kInsetBottom, s.view->viewport()->height());

        // Back to the top: the first rows are built again, the last ones let go but still measured.
        s.bar()->setValue(0);
        QVERIFY(s.view->bubbleAt(0));
        QTRY_VERIFY(!s.view->bubbleAt(199));
        QVERIFY(s.view->isMeasured(199));
        QVERIFY(s.view->builtRowCount() < 20);
    }

    void contentIsCentredAndCapped() {
        Stage s(conversation(4));
        s.host->resize(1600, 600);
        QTRY_COMPARE(s.view->contentWidth(), MessageListView::kMaxContentWidth);
        const QRect r = s.view->rowRect(0);
        const int available = s.view->viewport()->width() - MessageListView::kInsetLeft - MessageListView::kInsetRight;
        QCOMPARE(r.left(), MessageListView::kInsetLeft + (available - MessageListView::kMaxContentWidth) / 2);
        QCOMPARE(r.top(), MessageListView::kInsetTop);
        QCOMPARE(s.view->rowRect(1).top(), r.bottom() + 1 + MessageListView::kSpacing);
    }

    // A poll tick replaces the streaming row: only that bubble changes, and nothing scrolls.
    void changeTouchesOnlyItsRow() {
        QList<ChatMessage> messages = conversation(20);
        ChatMessage placeholder = samples::assistant(QString());
        placeholder.streaming = true;
        messages << samples::user(QStringLiteral("新问题")) << placeholder;
        Stage s(messages);
        s.view->scrollToBottom();
        const int row = 21;
        QVERIFY(s.view->bubbleAt(row));
        QList<MessageBubble *> before;
        QList<int> builds;
        for (int r = 0; r < row; ++r)
            if (MessageBubble *b = s.view->bubbleAt(r)) {
                before << b;
                builds << (b->answerView() ? b->answerView()->buildCount() : -1);
            }
        const int value = s.bar()->value();

        placeholder.content = samples::longAnswer(2);
        s.model.replace(row, placeholder);
        QCOMPARE(s.view->bubbleAt(row)->message().content, placeholder.content);
        QCOMPARE(s.bar()->value(), value);  // the list did not follow the growing answer
        int i = 0;
        for (int r = 0; r < row; ++r)
            if (MessageBubble *b = s.view->bubbleAt(r)) {
                QCOMPARE(b, before[i]);
                QCOMPARE(b->answerView() ? b->answerView()->buildCount() : -1, builds[i]);
                ++i;
            }
        QCOMPARE(s.view->bubbleAt(row)->height(), s.view->bubbleAt(row)->heightForWidth(s.view->contentWidth()));
    }

    // Appending rows never scrolls by itself; the page asks for the end after a send.
    void appendDoesNotScroll() {
        Stage s(conversation(30));
        s.view->scrollToBottom();
        s.bar()->setValue(s.bar()->value() - 300);
        const int value = s.bar()->value();
        s.model.append(samples::user(QStringLiteral("追问")));
        QCOMPARE(s.bar()->value(), value);
        QVERIFY(!s.view->isAtBottom());
        s.view->scrollToBottom();
        QVERIFY(s.view->isAtBottom());
        QVERIFY(s.inView(30));
    }

    // A row above the view growing keeps the first row in view where it is.
    void anchorHoldsWhenARowAboveGrows() {
        Stage s(conversation(40));
        s.view->scrollToBottom();
        s.bar()->setValue(s.bar()->maximum() / 2);
        int top = 0;
        while (!s.inView(top)) ++top;
        const int y = s.view->rowRect(top).top();
        // A built row wholly above the view (in the margin kept above it) gets a longer answer.
        int above = top - 1;
        while (above >= 0 && !s.view->bubbleAt(above)) --above;
        QVERIFY(above >= 0);
        QVERIFY(s.view->rowRect(above).bottom() < 0);
        ChatMessage bigger = s.model.at(above);
        bigger.content = bubble_rules::isUser(bigger)
                             ? bigger.content.repeated(40)
                             : bigger.content + QStringLiteral("\n\n") + samples::longAnswer(1);
        const int before = s.view->rowRect(above).height();
        s.model.replace(above, bigger);
        QVERIFY(s.view->rowRect(above).height() > before);
        QCOMPARE(s.view->rowRect(top).top(), y);
    }

    void buttonsFollowTheRules() {
        QList<ChatMessage> messages = conversation(4);
        ChatMessage failed = samples::assistant(QStringLiteral("运行失败"));
        failed.error = QStringLiteral("run_error");
        messages << samples::user(QStringLiteral("再试")) << failed;
        Stage s(messages);
        int retries = 0, refreshes = 0, recharges = 0;
        connect(s.view, &MessageListView::retryRequested, this, [&] { ++retries; });
        connect(s.view, &MessageListView::refreshRequested, this, [&] { ++refreshes; });
        connect(s.view, &MessageListView::rechargeRequested, this, [&] { ++recharges; });
        s.view->scrollToBottom();
        QVERIFY(s.view->bubbleAt(5)->actionButton());
        QVERIFY(userinput::click(s.view->bubbleAt(5)->actionButton()));
        QCOMPARE(retries, 1);

        // Once another row follows, the failed answer is no longer the last: no "重试".
        ChatMessage resumed = samples::assistant(QString());
        resumed.streaming = true;
        resumed.isResumePlaceholder = true;
        s.model.append(resumed);
        s.view->scrollToBottom();
        QVERIFY(!s.view->bubbleAt(5)->actionButton());
        SmallActionButton *refresh = s.view->bubbleAt(6)->actionButton();
        QVERIFY(refresh);
        QCOMPARE(refresh->text(), QStringLiteral("刷新"));
        s.view->setRefreshing(true);
        QVERIFY(refresh->isBusy());
        s.view->setRefreshing(false);
        QVERIFY(userinput::click(refresh));
        QCOMPARE(refreshes, 1);

        s.model.removeLast();
        QVERIFY(s.view->bubbleAt(5)->actionButton());  // last again
    }

    void expandedSurvivesRebuild() {
        Stage s(conversation(60));
        MessageBubble *b = s.view->bubbleAt(1);
        QVERIFY(b && b->toolSteps());
        QVERIFY(userinput::click(b->toolSteps()->header()));
        QVERIFY(b->isExpanded());
        s.view->scrollToBottom();
        QTRY_VERIFY(!s.view->bubbleAt(1));
        s.bar()->setValue(0);
        QVERIFY(s.view->bubbleAt(1));
        QVERIFY(s.view->bubbleAt(1)->isExpanded());
        QCOMPARE(s.view->bubbleAt(1)->toolSteps()->revealed(), 1.0);
    }

    // Turning the wheel over an answer scrolls the list.
    void wheelOverAnswerScrolls() {
        Stage s(conversation(30));
        MessageBubble *b = s.view->bubbleAt(1);
        QWidget *answer = b->answerView()->viewport();
        const int value = s.bar()->value();
        const QPoint at = answer->rect().center();
        QWheelEvent wheel(at, answer->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);  // as from the window system
        QApplication::sendEvent(answer, &wheel);
        QVERIFY(s.bar()->value() > value);
    }

    void nicknameAndReset() {
        Stage s(conversation(6));
        UserNotifier &user = UserNotifier::instance();
        user.clear();
        s.view->followUser(user);
        QCOMPARE(s.view->bubbleAt(0)->avatar()->text(), QStringLiteral("U"));
        UserInfo info;
        info.userId = QStringLiteral("7");
        info.username = QStringLiteral("hmm");
        info.nickname = QStringLiteral("韩梅梅");
        user.setUser(info);
        QCOMPARE(s.view->bubbleAt(0)->avatar()->text(), QStringLiteral("韩"));
        QCOMPARE(s.view->bubbleAt(1)->avatar()->text(), QStringLiteral("AI"));
        s.model.reset(conversation(2));
        QCOMPARE(s.view->rowCount(), 2);
        QCOMPARE(s.view->bubbleAt(0)->avatar()->text(), QStringLiteral("韩"));
        s.model.reset({});
        QCOMPARE(s.view->rowCount(), 0);
        QTRY_COMPARE(s.view->findChildren<MessageBubble *>().size(), 0);
        user.clear();
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestMessageListView)
#include "tst_message_list_view.moc"
