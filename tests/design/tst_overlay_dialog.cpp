#include "design/widgets/overlay_dialog.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QtTest>

// The one dialog frame: what a tap on the dim and Escape do under its parameters, where it puts
// its box, and that its answer reaches the asker however the dialog ends.

namespace {

constexpr int kProbeYes = 7;
constexpr int kProbeNone = -1;

// A frame whose box asks for `contentHeight` (and may be made lower) and holds one answering
// button at its top left: the rest of the box is bare, so a tap there lands on the box itself.
class ProbeDialog : public OverlayDialog {
public:
    ProbeDialog(QWidget *window, Frame frame, int contentHeight = 120) : OverlayDialog(window, std::move(frame)) {
        auto *row = new QHBoxLayout(box());
        row->setContentsMargins(0, 0, 0, 0);
        button_ = new QPushButton(QStringLiteral("确定"), box());
        button_->setFixedSize(80, 40);
        row->addWidget(button_, 0, Qt::AlignTop);
        row->addSpacerItem(new QSpacerItem(0, contentHeight, QSizePolicy::Expanding, QSizePolicy::Preferred));
        connect(button_, &QPushButton::clicked, this, [this] { answer(kProbeYes); });
        open();
    }
    QPushButton *button() const { return button_; }

private:
    QPushButton *button_;
};

OverlayDialog::Frame probeFrame() {
    OverlayDialog::Frame f;
    f.dim = fixedColor(QColor(10, 20, 30));
    f.boxFill = fixedColor(QColor(200, 210, 220));
    f.none = kProbeNone;
    return f;
}

// Counts the key presses that reach `target` itself.
class KeyCounter : public QObject {
public:
    KeyCounter(QObject *target, int *count) : target_(target), count_(count) { target->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == target_ && event->type() == QEvent::KeyPress) ++*count_;
        return false;
    }

private:
    QObject *target_;
    int *count_;
};

struct ProbeWindow {
    QWidget window;
    QPointer<QWidget> view = new QWidget(&window);
    explicit ProbeWindow(QSize size = {1000, 760}) {
        window.resize(size);
        view->setGeometry(0, 0, 100, 100);
        window.show();
    }
    // A button on the window, under any dialog, and the window active; none when it is not.
    QPushButton *activeWithAButton() {
        auto *button = new QPushButton(QStringLiteral("下面"), &window);
        button->setGeometry(0, 0, 40, 40);
        button->show();
        if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) ? button : nullptr;
    }
};

QCoro::Task<> askProbe(QPointer<QWidget> context, OverlayDialog *dialog, std::optional<int> *out) {
    const int code = co_await OverlayDialog::awaitAnswer(context, dialog);
    *out = code;
}

}  // namespace

class TestOverlayDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { env_ = std::make_unique<testenv::TestEnv>(false); }
    void cleanup() { env_.reset(); }

    void dismissal_data() {
        QTest::addColumn<int>("dimTap");
        QTest::addColumn<bool>("escapeCloses");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("closes");
        const int atPress = int(OverlayDialog::DimTap::closes);
        const int atRelease = int(OverlayDialog::DimTap::closesOnRelease);
        const int holds = int(OverlayDialog::DimTap::holds);
        QTest::newRow("dim tap, closing") << atPress << true << "dim" << true;
        QTest::newRow("dim tap, closing at the release") << atRelease << true << "dim" << true;
        QTest::newRow("dim tap, holding") << holds << true << "dim" << false;
        QTest::newRow("box tap never closes") << atPress << true << "box" << false;
        QTest::newRow("box tap never closes at the release") << atRelease << true << "box" << false;
        QTest::newRow("pressed in the box, released on the dim") << atRelease << true << "drag out" << false;
        QTest::newRow("escape, closing") << atPress << true << "escape" << true;
        QTest::newRow("escape, holding") << atPress << false << "escape" << false;
        QTest::newRow("other key") << atPress << true << "key" << false;
    }
    // A dismissal answers none and takes the dialog away; where the frame holds, the dialog stays
    // unanswered and nothing behind it gets the input.
    void dismissal() {
        QFETCH(int, dimTap);
        QFETCH(bool, escapeCloses);
        QFETCH(QString, input);
        QFETCH(bool, closes);
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        int behindPresses = 0;
        auto *behind = new QPushButton(&w.window);
        behind->setGeometry(0, 0, 40, 40);
        behind->show();
        connect(behind, &QPushButton::pressed, this, [&behindPresses] { ++behindPresses; });
        OverlayDialog::Frame f = probeFrame();
        f.dimTap = OverlayDialog::DimTap(dimTap);
        f.escapeCloses = escapeCloses;
        QPointer<ProbeDialog> dialog = new ProbeDialog(&w.window, f);
        std::optional<int> answer;
        askProbe(w.view, dialog, &answer);
        const QRect box = dialog->boxGeometry();
        const auto arrived = [&answer] { return answer.has_value(); };
        const auto done = closes ? std::function<bool()>(arrived) : std::function<bool()>();
        if (input == u"dim")
            QVERIFY(userinput::click(&w.window, done, QPoint(20, 20)));
        else if (input == u"box")
            QVERIFY(userinput::click(&w.window, done, QPoint(box.right() - 5, box.center().y())));
        else if (input == u"drag out") {
            QWindow *handle = w.window.windowHandle();
            QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(box.right() - 5, box.center().y()));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
        } else
            QVERIFY(userinput::pressKey(&w.window, input == u"escape" ? Qt::Key_Escape : Qt::Key_A, done));
        QCOMPARE(behindPresses, 0);
        if (closes) {
            QCOMPARE(*answer, kProbeNone);
            QTRY_VERIFY(dialog.isNull());
        } else {
            QVERIFY(!answer.has_value());
            QVERIFY(dialog && dialog->isVisible() && !dialog->isAnswered());
            delete dialog.data();
            QTRY_VERIFY(answer.has_value());
            QCOMPARE(*answer, kProbeNone);
        }
    }

    void doubleClickOnTheOpener_data() {
        QTest::addColumn<int>("dimTap");
        QTest::newRow("closing at the press") << int(OverlayDialog::DimTap::closes);
        QTest::newRow("closing at the release") << int(OverlayDialog::DimTap::closesOnRelease);
    }
    // A double click on a button that opens the dialog: the second press lands on the dim of the
    // dialog the first click opened, and leaves it open; a tap of its own on the dim still closes it.
    void doubleClickOnTheOpener() {
        QFETCH(int, dimTap);
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto *opener = new QPushButton(QStringLiteral("打开"), &w.window);
        opener->setGeometry(20, 20, 120, 40);
        opener->show();
        QPointer<ProbeDialog> dialog;
        int opened = 0;
        connect(opener, &QPushButton::clicked, this, [&] {
            ++opened;
            OverlayDialog::Frame f = probeFrame();
            f.dimTap = OverlayDialog::DimTap(dimTap);
            dialog = new ProbeDialog(&w.window, f);
        });
        QVERIFY(userinput::doubleClick(opener));
        QCOMPARE(opened, 1);
        QVERIFY2(dialog && dialog->isVisible() && !dialog->isAnswered(), "the second press closed the dialog");
        QVERIFY(userinput::click(
            &w.window, [&dialog] { return !dialog || dialog->isAnswered(); }, QPoint(30, 30)));
    }

    void keysGoOn_data() {
        QTest::addColumn<bool>("takesKeys");
        QTest::newRow("a window's dialog takes the keys") << true;
        QTest::newRow("a dialog laid in a page passes them on") << false;
    }
    // Keys the dialog does not take reach the view beneath it, Escape too, and close nothing.
    void keysGoOn() {
        QFETCH(bool, takesKeys);
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        OverlayDialog::Frame f = probeFrame();
        f.takesKeys = takesKeys;
        f.escapeCloses = false;
        QPointer<ProbeDialog> dialog = new ProbeDialog(&w.window, f);
        int beneath = 0;
        KeyCounter counter(&w.window, &beneath);
        QVERIFY(userinput::pressKey(&w.window, Qt::Key_Escape));
        QCOMPARE(beneath, takesKeys ? 0 : 1);
        QVERIFY(dialog && dialog->isVisible());
        delete dialog.data();
    }

    // Tab and Shift+Tab go round the dialog's own controls, never onto the page under the dim.
    void tabStaysInTheDialog() {
        ProbeWindow w;
        QPushButton *behind = w.activeWithAButton();
        QVERIFY2(behind, "the window is not active");
        QPointer<ProbeDialog> dialog = new ProbeDialog(&w.window, probeFrame());
        auto *second = new QPushButton(QStringLiteral("取消"), dialog->box());
        dialog->box()->layout()->addWidget(second);
        second->show();
        QTRY_VERIFY(dialog->hasFocus());
        QList<QWidget *> reached;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(userinput::pressKey(&w.window, Qt::Key_Tab));
            reached << QApplication::focusWidget();
        }
        QVERIFY(userinput::pressKey(&w.window, Qt::Key_Backtab));
        reached << QApplication::focusWidget();
        const QList<QWidget *> expected{dialog->button(), second, dialog->button(), second};
        QCOMPARE(reached, expected);
        delete dialog.data();
    }

    // Escape closes the dialog on top only; the one beneath has the keys then, and the next Escape
    // closes it.
    void escapeClosesTheTopOnly() {
        ProbeWindow w;
        QPushButton *behind = w.activeWithAButton();
        QVERIFY2(behind, "the window is not active");
        behind->setFocus();
        QPointer<ProbeDialog> lower = new ProbeDialog(&w.window, probeFrame());
        std::optional<int> lowerAnswer, upperAnswer;
        askProbe(w.view, lower, &lowerAnswer);
        QPointer<ProbeDialog> upper = new ProbeDialog(&w.window, probeFrame());
        askProbe(w.view, upper, &upperAnswer);
        QVERIFY(userinput::pressKey(&w.window, Qt::Key_Escape, [&] { return upperAnswer.has_value(); }));
        QCOMPARE(*upperAnswer, kProbeNone);
        QVERIFY(!lowerAnswer);
        QTRY_VERIFY(upper.isNull());
        QVERIFY(lower && lower->isVisible());
        QVERIFY(userinput::pressKey(&w.window, Qt::Key_Escape, [&] { return lowerAnswer.has_value(); }));
        QCOMPARE(*lowerAnswer, kProbeNone);
        // The keys go back where they were before the dialogs.
        QTRY_COMPARE(QApplication::focusWidget(), behind);
    }

    // The click goes through the window; the dialog deletes itself as it answers and the asker
    // still gets the code.
    void clickedAnswerReachesAsker() {
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QPointer<ProbeDialog> dialog = new ProbeDialog(&w.window, probeFrame());
        std::optional<int> answer;
        askProbe(w.view, dialog, &answer);
        QVERIFY2(userinput::click(dialog->button(), [&answer] { return answer.has_value(); }),
                 "the answer never arrived");
        QCOMPARE(*answer, kProbeYes);
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(OverlayDialog::shownIn<ProbeDialog>(&w.window).isEmpty());
    }

    void endsWithoutAnswer_data() {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("owner goes") << true;
        QTest::newRow("dialog deleted") << false;
    }
    // The view that asked goes (the dialog goes with it) or the dialog is deleted unanswered: the
    // asker wakes with none.
    void endsWithoutAnswer() {
        QFETCH(bool, ownerGoes);
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QPointer<ProbeDialog> dialog = new ProbeDialog(&w.window, probeFrame());
        std::optional<int> answer;
        askProbe(w.view, dialog, &answer);
        QCOMPARE(OverlayDialog::shownIn<ProbeDialog>(&w.window).size(), 1);
        // From inside a running event loop, as a sign-out deletes the shell.
        QPointer<QWidget> view = w.view;
        QVERIFY2(userinput::runInLoop(
                     [ownerGoes, view, dialog] {
                         if (ownerGoes)
                             delete view.data();
                         else
                             delete dialog.data();
                     },
                     [&answer] { return answer.has_value(); }),
                 "the answer never arrived");
        QCOMPARE(*answer, kProbeNone);
        QTRY_VERIFY(dialog.isNull());
    }

    void placement_data() {
        QTest::addColumn<int>("placement");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("sideMargin");
        QTest::addColumn<int>("verticalMargin");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<QRect>("box");
        const int centred = int(OverlayDialog::Placement::centred);
        const int sheet = int(OverlayDialog::Placement::bottomSheet);
        const int fill = int(OverlayDialog::Placement::fill);
        const int none = QWIDGETSIZE_MAX;
        QTest::newRow("centred") << centred << QSize(1000, 760) << 24 << -1 << none << 0.0 << 120
                                 << QRect(300, 320, 400, 120);
        QTest::newRow("narrow window") << centred << QSize(300, 600) << 24 << -1 << none << 0.0 << 120
                                       << QRect(24, 240, 252, 120);
        QTest::newRow("taller than the window")
            << centred << QSize(1000, 300) << 24 << -1 << none << 0.0 << 400 << QRect(300, -50, 400, 400);
        QTest::newRow("vertical margin") << centred << QSize(1000, 300) << 24 << 16 << none << 0.0 << 400
                                         << QRect(300, 16, 400, 268);
        QTest::newRow("max height") << centred << QSize(1000, 760) << 24 << 16 << 200 << 0.0 << 400
                                    << QRect(300, 280, 400, 200);
        QTest::newRow("height fraction") << centred << QSize(1000, 400) << 16 << -1 << none << 0.9 << 500
                                         << QRect(300, 20, 400, 360);
        QTest::newRow("bottom sheet") << sheet << QSize(1000, 760) << 0 << -1 << none << 0.0 << 120
                                      << QRect(300, 640, 400, 120);
        QTest::newRow("fill") << fill << QSize(1000, 760) << 24 << -1 << none << 0.0 << 120 << QRect(0, 0, 1000, 760);
    }
    // The box's place for each placement and bound, also after the window changes size.
    void placement() {
        QFETCH(int, placement);
        QFETCH(QSize, window);
        QFETCH(int, sideMargin);
        QFETCH(int, verticalMargin);
        QFETCH(int, maxHeight);
        QFETCH(double, fraction);
        QFETCH(int, contentHeight);
        QFETCH(QRect, box);
        ProbeWindow w(QSize(640, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        OverlayDialog::Frame f = probeFrame();
        f.placement = OverlayDialog::Placement(placement);
        f.sideMargin = sideMargin;
        f.verticalMargin = verticalMargin;
        f.maxHeight = maxHeight;
        f.maxHeightFraction = fraction;
        auto *dialog = new ProbeDialog(&w.window, f, contentHeight);
        w.window.resize(window);
        QTRY_COMPARE(dialog->geometry(), QRect(QPoint(), window));
        QCOMPARE(dialog->boxGeometry(), box);
        delete dialog;
    }

    void painting_data() {
        QTest::addColumn<bool>("withFill");
        QTest::newRow("box filled by the frame") << true;
        QTest::newRow("box draws itself") << false;
    }
    // The dim covers the layer; the frame fills the box when it is given a fill.
    void painting() {
        QFETCH(bool, withFill);
        ProbeWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        OverlayDialog::Frame f = probeFrame();
        if (!withFill) f.boxFill = {};
        auto *dialog = new ProbeDialog(&w.window, f);
        const QImage shot = dialog->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QPoint inBox = dialog->boxGeometry().center() * dpr;
        QCOMPARE(shot.pixelColor(QPoint(10, 10) * dpr), QColor(10, 20, 30));
        QCOMPARE(shot.pixelColor(inBox), withFill ? QColor(200, 210, 220) : QColor(10, 20, 30));
        delete dialog;
    }

private:
    std::unique_ptr<testenv::TestEnv> env_;
};

MIREL_TEST_MAIN(TestOverlayDialog)
#include "tst_overlay_dialog.moc"
