/*
 * Tests the WindowController singleton, which sends title-bar operations through a replaceable
 * WindowChannel and falls back to its window service when the channel throws or is absent. Each
 * test gets a fresh shown frameless 800 × 600 widget as the controller's window; cleanup detaches
 * it and puts back a QtWindowChannel that asks the service for its window on every call, so no
 * test's channel or window reaches the next. Stub channels log the method names they receive,
 * which shows whether the controller asked the channel first. The file also covers the page
 * wrapper, bringWindowBack and FramelessResizer's edge detection and resizing.
 */
#include "guide/guide_sdk_binding_provider.h"
#include "platform/window_controller.h"
#include "test_main.h"

#include <QApplication>
#include <QWindow>
#include <QtTest>

// Lets QTest::addColumn and QFETCH carry Qt::Edges through QVariant in edges_data.
Q_DECLARE_METATYPE(Qt::Edges)

namespace {

// A channel that records what it was asked and answers as told, or fails like a runner without it.
class StubChannel : public WindowChannel {
public:
    // fails throws on every call; answersNone answers an invalid QVariant to isMaximized; works
    // answers true. Every other method returns an empty QVariant.
    enum Mode { fails, answersNone, works } mode;
    QStringList calls;
    explicit StubChannel(Mode m) : mode(m) {}
    QVariant invoke(const QString &method) override {
        calls << method;
        if (mode == fails) throw WindowChannelError("MissingPluginException(No implementation found for method)");
        if (method == QLatin1String("isMaximized")) return mode == answersNone ? QVariant() : QVariant(true);
        return {};
    }
};

}  // namespace

class TestWindowController : public QObject {
    Q_OBJECT
    WindowController &wc = WindowController::instance();
    std::unique_ptr<QWidget> window;

private Q_SLOTS:
    void init() {
        window = std::make_unique<QWidget>();
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The controller keeps this pointer, so cleanup clears it before the widget is destroyed.
        wc.setWindow(window.get());
    }
    void cleanup() {
        wc.setWindow(nullptr);
        window.reset();
        WindowService *service = &wc.service();
        // The lambda reads the service's window at each call rather than capturing one widget, so
        // the channel stays valid across tests.
        wc.setChannel(std::make_unique<QtWindowChannel>([service] { return service->window(); }));
    }

    // Without the runner's channel every title-bar operation still works through the window service.
    void missingChannelFallsBack() {
        // The raw pointer is kept to read its log at the end, while the stub is still the
        // controller's channel.
        auto *stub = new StubChannel(StubChannel::fails);
        wc.setChannel(std::unique_ptr<WindowChannel>(stub));
        QVERIFY(!wc.isMaximized());
        wc.maximize();
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(wc.isMaximized());
        wc.unmaximize();
        QTRY_VERIFY(!window->isMaximized());
        wc.minimize();
        QTRY_VERIFY(window->isMinimized());
        // Undoes the minimise so the drag and close act on a shown window.
        window->showNormal();
        wc.startDragging();
        QVERIFY(wc.service().isDragging());
        QTest::mouseRelease(window.get(), Qt::LeftButton);
        QVERIFY(!wc.service().isDragging());
        wc.close();
        QVERIFY(!window->isVisible());
        // The failing channel is tried again for every operation, including both isMaximized
        // queries; unmaximize reaches the channel as "restore".
        QCOMPARE(stub->calls, (QStringList{"isMaximized", "maximize", "isMaximized", "restore", "minimize",
                                           "startDragging", "close"}));
    }

    void noChannelAtAll() {
        wc.setChannel(nullptr);
        wc.maximize();
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(wc.isMaximized());
    }

    void channelAnswerIsUsed() {
        auto *none = new StubChannel(StubChannel::answersNone);
        wc.setChannel(std::unique_ptr<WindowChannel>(none));
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        // The window really is maximised, yet the channel answered, so its invalid answer wins and
        // reads as false.
        QVERIFY(!wc.isMaximized());  // an answer of none counts as false
        auto *works = new StubChannel(StubChannel::works);
        wc.setChannel(std::unique_ptr<WindowChannel>(works));
        window->showNormal();
        QVERIFY(wc.isMaximized());  // the channel's answer, not the window service's
        wc.minimize();
        QApplication::processEvents();
        // A call the channel accepts does not also go to the service; the stub does nothing, so
        // the window stays normal.
        QVERIFY(!window->isMinimized());  // the channel did it (here: nothing), not the service
        // Only calls made since this stub was set are logged, so the earlier showMaximized and
        // showNormal do not appear.
        QCOMPARE(works->calls, (QStringList{"isMaximized", "minimize"}));
    }

    // The real channel works over Qt's native window; where the platform has no system move (here
    // offscreen) the drag falls back to following the mouse.
    void qtChannel() {
        QWidget *w = window.get();
        wc.setChannel(std::make_unique<QtWindowChannel>([w] { return w; }));
        wc.maximize();
        QTRY_VERIFY(window->windowHandle()->windowStates() & Qt::WindowMaximized);
        QVERIFY(wc.isMaximized());
        wc.unmaximize();
        QTRY_VERIFY(!wc.isMaximized());
        const QPoint before = window->pos();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(100, 10));
        wc.startDragging();
        // The offscreen platform has no system move, so there the service must be following the
        // mouse; elsewhere the system may take the move and the checks below are skipped.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) QVERIFY(wc.service().isDragging());
        if (wc.service().isDragging()) {
            QMouseEvent move(QEvent::MouseMove, QPointF(140, 40), window->mapToGlobal(QPointF(140, 40)), Qt::LeftButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(window.get(), &move);
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(140, 40));
            QVERIFY(!wc.service().isDragging());
            // Pressing at (100, 10) and moving to (140, 40) shifts the window by the difference,
            // so it is no longer where it started.
            QVERIFY(window->pos() != before);
        }
    }

    void fallbackFailureReachesTheCaller() {
        wc.setChannel(std::make_unique<StubChannel>(StubChannel::fails));
        // The window is detached before the widget is destroyed, so the service has nothing to act
        // on and its failure is the one that reaches the caller.
        wc.setWindow(nullptr);
        window.reset();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, wc.maximize());
        // The query does not throw here; with no channel answer and no window it reports false.
        QVERIFY(!wc.isMaximized());
    }

    void listeners() {
        wc.setChannel(nullptr);
        QList<WindowEvent> events;
        const int id = wc.addListener([&](WindowEvent e) { events << e; });
        wc.maximize();
        QTRY_VERIFY(events.contains(WindowEvent::maximize));
        wc.unmaximize();
        QTRY_VERIFY(events.contains(WindowEvent::unmaximize));
        wc.removeListener(id);
        events.clear();
        wc.maximize();
        // Waiting for the maximise itself makes sure the absence of an event is checked only after
        // it would have arrived.
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(!events.contains(WindowEvent::maximize));
    }

    // The routed pages' outer wrapper passes its child through untouched.
    void guideWrapperIsAPassThrough() {
        auto *page = new QWidget();
        GuideSdkBindingProvider wrapper(page);
        wrapper.resize(640, 480);
        wrapper.show();
        QApplication::processEvents();
        QCOMPARE(wrapper.child(), page);
        // The wrapper becomes the page's parent and sizes it to its whole rect.
        QCOMPARE(page->parentWidget(), &wrapper);
        QCOMPARE(page->geometry(), wrapper.rect());
    }

    // The tray's "显示窗口" and the hot key bring the window back in the state it had.
    void bringBack_data() {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("maximised, hidden to the tray") << true << false << true;
        QTest::newRow("minimised") << false << true << false;
        // The minimised flag is added to the maximised state, so coming back must keep the
        // maximise.
        QTest::newRow("minimised while maximised") << true << true << false;
        QTest::newRow("normal, hidden") << false << false << true;
    }
    void bringBack() {
        QFETCH(bool, maximised);
        QFETCH(bool, minimised);
        QFETCH(bool, hidden);
        QWidget window;
        window.resize(400, 300);
        if (maximised)
            window.showMaximized();
        else
            window.show();
        // OR-ing keeps the maximised bit while minimising.
        if (minimised) window.setWindowState(window.windowState() | Qt::WindowMinimized);
        if (hidden) window.hide();
        bringWindowBack(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), maximised);
    }

    void edges_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<Qt::Edges>("edges");
        QTest::newRow("inside") << QPoint(400, 300) << Qt::Edges();
        QTest::newRow("left") << QPoint(2, 300) << Qt::Edges(Qt::LeftEdge);
        // With a width of 800, x 795 still counts as the right edge while 793 does not; a point
        // outside the size, such as x -1, gives no edge.
        QTest::newRow("right") << QPoint(795, 300) << Qt::Edges(Qt::RightEdge);
        QTest::newRow("just inside the right border") << QPoint(793, 300) << Qt::Edges();
        QTest::newRow("top") << QPoint(400, 0) << Qt::Edges(Qt::TopEdge);
        QTest::newRow("bottom") << QPoint(400, 599) << Qt::Edges(Qt::BottomEdge);
        // Near a corner both flags are set together.
        QTest::newRow("top left") << QPoint(1, 1) << (Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom right") << QPoint(799, 599) << (Qt::BottomEdge | Qt::RightEdge);
        QTest::newRow("outside") << QPoint(-1, 300) << Qt::Edges();
    }
    void edges() {
        QFETCH(QPoint, pos);
        QFETCH(Qt::Edges, edges);
        QCOMPARE(FramelessResizer::edgesAt(QSize(800, 600), pos), edges);
    }

    // A press on an edge of a frameless window resizes it (here by following the mouse, as the
    // offscreen platform has no system resize).
    void resizeEdges() {
        // The child covers the whole window, so every mouse event lands on it, and the resizer
        // must still react to them.
        auto *child = new QWidget(window.get());
        child->setGeometry(window->rect());
        child->show();
        new FramelessResizer(window.get());
        QTest::mouseMove(child, QPoint(798, 300));
        QCOMPARE(window->cursor().shape(), Qt::SizeHorCursor);
        QTest::mouseMove(child, QPoint(400, 300));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        const int width = window->width();
        QTest::mousePress(child, Qt::LeftButton, {}, QPoint(798, 300));
        // If the platform carries out the resize itself, the mouse-following path below is not
        // used.
        if (window->windowHandle()->startSystemResize(Qt::RightEdge)) QSKIP("the platform resizes by itself");
        QMouseEvent move(QEvent::MouseMove, QPointF(848, 300), window->mapToGlobal(QPointF(848, 300)), Qt::LeftButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(child, &move);
        QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(848, 300));
        // The 50-pixel move from x 798 to 848 widens the window by exactly that much.
        QCOMPARE(window->width(), width + 50);
    }
};

MIREL_TEST_MAIN(TestWindowController)
#include "tst_window_controller.moc"
