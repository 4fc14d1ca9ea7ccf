// The slim scroll bar: its style sheet takes effect (no arrows, the handle in the token colour) and
// follows theme switches, for each area's measures.
#include "design/widgets/slim_scroll_bar.h"
#include "features/tasks/task_list_states.h"
#include "features/tasks/task_notice_strip.h"
#include "features/tasks/task_overlay_scroll.h"
#include "features/tasks/task_search_field.h"
#include "features/watchlist/watchlist_widgets.h"
#include "screenshot.h"
#include "test_main.h"
#include "utils/resources.h"

#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

// Registering SlimScrollBarLook as a metatype lets QTest use it as a data column and QFETCH it.
Q_DECLARE_METATYPE(SlimScrollBarLook)

namespace {

// The option mirrors the bar's current range, position, steps and orientation, so the style
// computes the same sub-control rectangles it paints with; they come back in the bar's own
// coordinates.
QRect subControl(QScrollBar *bar, QStyle::SubControl sc) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
}

// A list long enough to scroll, shown in its own window.
struct ListHost {
    QListWidget list;
    // Two hundred rows in a list 300 high always overflow, so the vertical bar has to show.
    ListHost() {
        for (int i = 0; i < 200; ++i) list.addItem(QStringLiteral("row %1").arg(i));
        list.resize(240, 300);
        list.show();
    }
};

}  // namespace

class TestSlimScrollBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initAppResources(); }
    // Each slot may switch themes, so the theme goes back to light and the next slot starts from
    // the same point.
    void cleanup() { screenshot::applyTheme(Brightness::light); }

    void looks_data() {
        QTest::addColumn<SlimScrollBarLook>("look");
        QTest::newRow("dialogs and panels") << SlimScrollBarLook{};
        QTest::newRow("task lists") << kTaskScrollBar;
        QTest::newRow("stock lists") << kWatchlistScrollBar;
    }

    // What Qt draws, not only what was asked: a style sheet it cannot parse is dropped silently.
    void looks() {
        QFETCH(SlimScrollBarLook, look);
        // Light, then dark, then light again, so the check also covers going back to the first
        // theme.
        for (const Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
            screenshot::applyTheme(b);
            ListHost host;
            useSlimScrollBar(&host.list, look);
            QVERIFY(QTest::qWaitForWindowExposed(&host.list));
            QScrollBar *bar = host.list.verticalScrollBar();
            QCOMPARE(bar->styleSheet(), slimScrollBarSheet(look, b));
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(bar->width(), look.width);
            // A sub-control height of zero or less means the style leaves no room for the arrow
            // buttons.
            QVERIFY(subControl(bar, QStyle::SC_ScrollBarAddLine).height() <= 0);
            QVERIFY(subControl(bar, QStyle::SC_ScrollBarSubLine).height() <= 0);

            const QRect handle = subControl(bar, QStyle::SC_ScrollBarSlider);
            QVERIFY(handle.height() >= look.minHandle);
            // The handle's left edge sits at the look's left margin inside the bar.
            QCOMPARE(handle.left(), look.margins.left());
            const QImage shot = host.list.grab().toImage();
            const QPoint origin = bar->mapTo(&host.list, QPoint(0, 0));
            const QPoint inHandle = origin + handle.center();
            // The list is not scrolled, so the handle rests near the top and a point 4 px above
            // the bottom margin, in the handle's column, lies in the bare groove.
            const QPoint inGroove = origin + QPoint(handle.center().x(), bar->height() - look.margins.bottom() - 4);
            const QColor under = shot.pixelColor(inGroove);
            // The handle colour may be translucent, so the expected pixel is that colour blended
            // over the groove pixel sampled just above.
            const QColor want = screenshot::blend(look.colours(b).handle, under);
            QVERIFY2(screenshot::near(shot.pixelColor(inHandle), want),
                     qPrintable(shot.pixelColor(inHandle).name() + QStringLiteral(" vs ") + want.name()));
        }
    }

    // The same three looks as looks().
    void followsThemeSwitches_data() { looks_data(); }
    // After the single useSlimScrollBar call, each applyTheme must rewrite the bar's sheet in
    // place for the new brightness.
    void followsThemeSwitches() {
        QFETCH(SlimScrollBarLook, look);
        screenshot::applyTheme(Brightness::light);
        ListHost host;
        useSlimScrollBar(&host.list, look);
        QScrollBar *bar = host.list.verticalScrollBar();
        QCOMPARE(bar->styleSheet(), slimScrollBarSheet(look, Brightness::light));
        screenshot::applyTheme(Brightness::dark);
        QCOMPARE(bar->styleSheet(), slimScrollBarSheet(look, Brightness::dark));
        screenshot::applyTheme(Brightness::light);
        QCOMPARE(bar->styleSheet(), slimScrollBarSheet(look, Brightness::light));
    }

    // The theme's style sheet makes scroll areas transparent; the bar still takes the theme's colours.
    void transparentScrollArea() {
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            screenshot::applyTheme(b);
            QWidget window;
            auto *area = new QScrollArea(&window);
            auto *content = new QWidget;
            content->setMinimumHeight(2000);
            area->setWidget(content);
            area->resize(200, 300);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The bar is styled after the window is shown, with the default look, and is compared
            // against the sheet for the default look.
            useSlimScrollBar(area);
            QCOMPARE(area->verticalScrollBar()->styleSheet(), slimScrollBarSheet({}, b));
            const Brightness other = b == Brightness::light ? Brightness::dark : Brightness::light;
            screenshot::applyTheme(other);
            QCOMPARE(area->verticalScrollBar()->styleSheet(), slimScrollBarSheet({}, other));
        }
    }

    // The loop takes each callable in turn and compares the handle colour it returns for light
    // with the one for dark.
    void sheetsDifferByTheme() {
        // The two themes must not share a handle colour, or switching would show nothing.
        for (auto colours : {&ScrollBarPalette::SlimBarStyle::of, &ScrollBarPalette::SlimBarStyle::quiet,
                             &ScrollBarPalette::SlimBarStyle::ink})
            QVERIFY(colours(Brightness::light).handle != colours(Brightness::dark).handle);
    }
};

MIREL_TEST_MAIN(TestSlimScrollBar)
#include "tst_slim_scroll_bar.moc"
