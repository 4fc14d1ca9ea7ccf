/*
 * Tests the shared design widgets by rendering each into a themed host window with
 * screenshot::render, sampling pixels against the theme's colour tokens, and driving them with
 * synthetic clicks and keyboard focus. Each rendered host is held in a Host pointer so it is
 * deleted whenever the test function returns. Data-driven looks run once per Brightness row, light
 * and dark, through addThemes or an equivalent column. Some tests switch the application theme
 * with screenshot::applyTheme and set it back to light before ending. Pure-logic pieces such as
 * HoverFades and the operator lines read from settings are checked without pixels.
 */
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_check_box.h"
#include "design/widgets/app_date_calendar.h"
#include "design/widgets/app_input.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/app_surface.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/card_grid.h"
#include "design/widgets/rounded_box.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toggle_switch.h"
#include "focus_walk.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/resources.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtMath>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(Brightness)

using screenshot::blend;
using screenshot::near;

namespace {
// Deletes the host window when the owning pointer goes out of scope, so a failed QVERIFY, which
// returns early, still frees the window that screenshot::render built.
struct HostDeleter {
    void operator()(QWidget *w) const { delete w; }
};
using Host = std::unique_ptr<QWidget, HostDeleter>;

// Shared by the per-theme _data slots: one brightness column with a light row and a dark row, so
// each look test runs twice.
void addThemes() {
    QTest::addColumn<Brightness>("brightness");
    QTest::newRow("light") << Brightness::light;
    QTest::newRow("dark") << Brightness::dark;
}

// True only when all three channels exceed 200; (210, 220, 230) counts, (255, 255, 190) does not,
// which keeps grey antialiasing out of a count of label pixels.
bool whiteish(const QColor &c) {
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
}  // namespace

// Each slot builds its widget fresh and owns its host through Host, so no widget state carries
// from one test function to the next.
class TestComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase once before the first test function, so every test below can rely
    // on it having run.
    void initTestCase() { initAppResources(); }

    void appButtonLooks_data() { addThemes(); }
    void appButtonLooks() {
        QFETCH(Brightness, brightness);
        // Passing a callback makes the button enabled; the grey button further down is built
        // without one.
        auto *enabled = new AppButton(QStringLiteral("登录"), [] {});
        screenshot::Shot shot = screenshot::render(enabled, brightness, 400);
        Host host(shot.host);
        // Rendered at width 400, the button fills its 352-pixel slot and keeps the fixed minimum
        // height.
        QCOMPARE(enabled->height(), AppButton::kMinHeight);
        QCOMPARE(enabled->width(), 400 - 48);  // the full width of its slot
        const int mid = enabled->height() / 2;
        // Three pixels from the left edge the fill is near brand blue and four from the right it
        // is near brand cyan, which checks the gradient's direction.
        QVERIFY(near(shot.at(3, mid), AppColors::brandBlue(), 8));
        QVERIFY(near(shot.at(enabled->width() - 4, mid), AppColors::brandCyan(), 8));
        // The glow lies under an enabled button, outside its own rectangle.
        const QColor canvas = AppTheme::of(brightness).canvas;
        // Two pixels below the button's bottom edge, outside its own rectangle, where only the
        // glow can change the canvas.
        const QColor under = shot.at(enabled->width() / 2, enabled->height() + 2);
        QVERIFY(!near(under, canvas, 2));
        // The glow is bluer than the canvas: its blue-minus-red gap must exceed the canvas's own
        // gap.
        QVERIFY(under.blue() - under.red() > canvas.blue() - canvas.red());

        auto *grey = new AppButton(QStringLiteral("登录"));
        screenshot::Shot off = screenshot::render(grey, brightness, 400);
        Host offHost(off.host);
        // Without onPressed the fill is exactly the surfaceContainerHigh token, with no gradient.
        QCOMPARE(off.at(6, mid), AppTheme::of(brightness).surfaceContainerHigh);
        QVERIFY(near(off.at(grey->width() / 2, grey->height() + 2), canvas, 1));  // no glow
        // Its label is in the disabled text colour, not the white of an enabled one.
        const QColor fill = AppTheme::of(brightness).surfaceContainerHigh;
        // Starts at the fill so that, after the scan, ink holds the interior pixel farthest from
        // the fill, which can only be label text.
        QColor ink = fill;
        const auto distance = [](const QColor &a, const QColor &b) {
            // Manhattan distance over RGB; (40, 40, 40) against (150, 150, 150) gives 330.
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // Skips 10 pixels at each side and 8 at top and bottom so the rounded edges never win the
        // scan.
        for (int x = 10; x < grey->width() - 10; ++x)
            for (int y = 8; y < grey->height() - 8; ++y)
                if (distance(off.at(x, y), fill) > distance(ink, fill)) ink = off.at(x, y);
        // Tolerance 24 allows for the label's antialiasing; the hex name is printed on failure.
        QVERIFY2(near(ink, AppTheme::of(brightness).disabledButtonText, 24), qPrintable(ink.name()));
    }

    // The check box stands out on both canvases: its outline is the secondary text colour, a tick
    // fills it with the accent blue.
    void checkBoxLooks_data() { addThemes(); }
    void checkBoxLooks() {
        QFETCH(Brightness, brightness);
        auto *box = new AppCheckBox();
        box->setFocusPolicy(Qt::NoFocus);  // a focused box is outlined in the accent blue
        screenshot::Shot shot = screenshot::render(box, brightness, 200);
        Host host(shot.host);
        // The box is a fixed 20 by 20 whatever the render width.
        QCOMPARE(box->size(), QSize(20, 20));
        const int mid = box->height() / 2;
        // The leftmost column at mid height lies on the outline; the wide tolerance of 40 covers
        // its antialiasing.
        QVERIFY2(near(shot.at(0, mid), AppColors::textSecondary(brightness), 40), qPrintable(shot.at(0, mid).name()));
        // The centre of an unticked box is exactly the input fill.
        QCOMPARE(shot.at(mid, mid), AppTheme::of(brightness).inputFill);
        box->setChecked(true);
        // The shot was grabbed before the tick, so the host is grabbed again to see the ticked
        // look.
        const QImage ticked = shot.host->grab().toImage();
        // The point (3, 3) inside the box is mapped to host coordinates and scaled by the image's
        // device pixel ratio, as the grab is in device pixels.
        const QPoint corner = box->mapTo(shot.host, QPoint(3, 3)) * ticked.devicePixelRatio();
        QCOMPARE(ticked.pixelColor(corner), AppColors::brandBlue());
        // A real click on a ticked box unticks it.
        QVERIFY(userinput::click(box));
        QVERIFY(!box->isChecked());
    }

    void controlsShowTheirFocus_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("control");
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            // Seven controls in each of two themes gives fourteen rows, named like "dark, switch
            // on".
            for (const char *c : {"app button", "check box", "ticked check box", "check box with its text",
                                  "ticked check box with its text", "switch off", "switch on"})
                QTest::addRow("%s, %s", b == Brightness::light ? "light" : "dark", c) << b << QString::fromLatin1(c);
        }
    }
    // A control the keyboard reaches shows it, in both themes and in every state alike: Tab through
    // the window plainly changes as many of its pixels as a ring round it takes, a ticked box's as
    // many as an empty one's.
    void controlsShowTheirFocus() {
        QFETCH(Brightness, brightness);
        QFETCH(QString, control);
        QWidget *widget = nullptr;
        if (control == u"app button") {
            // The label differs from the other buttons' labels only by its space.
            widget = new AppButton(QStringLiteral("登 录"), [] {});
        } else if (control.contains(u"check box")) {
            // Only names ending "its text" get a label; names starting "ticked" start checked.
            auto *box = new AppCheckBox(control.endsWith(u"its text") ? QStringLiteral("自动登录") : QString());
            box->setChecked(control.startsWith(u"ticked"));
            widget = box;
        } else {
            // Every remaining name is a switch, on only for the exact name "switch on".
            auto *toggle = new ToggleSwitch();
            toggle->setOn(control == u"switch on");
            widget = toggle;
        }
        screenshot::Shot shot = screenshot::render(widget, brightness, 300);
        Host host(shot.host);
        // The window must be active for Tab to move keyboard focus.
        QVERIFY(focuswalk::activate(shot.host));
        // Clearing focus first makes the before image show the control unfocused, whatever focus
        // the window gave it on activation.
        widget->clearFocus();  // the window's first focus
        const QImage before = shot.host->grab().toImage();
        // Reaches the control by Tab presses, the way a keyboard user would.
        QVERIFY(focuswalk::tabTo(widget));
        const QImage after = shot.host->grab().toImage();
        // Saves the focused image only when screenshots were asked for, under a name such as
        // focus_dark_switch_on.
        if (screenshot::asked())
            screenshot::save(after, QStringLiteral("focus_%1_%2")
                                        .arg(brightness == Brightness::light ? "light" : "dark", control)
                                        .replace(u' ', u'_'));
        // A 2-pixel ring round the smallest of them, the 20-pixel box, is some 170 pixels.
        const int changed = focuswalk::changedPixels(before, after);
        // The threshold of 120 sits below the ring's estimate of some 170 so antialiasing and a
        // slightly thinner ring still pass.
        QVERIFY2(changed >= 120, qPrintable(QStringLiteral("%1 pixels changed").arg(changed)));
    }

    // The one calendar of every date picker: Monday first, weekends in the secondary text colour,
    // days out of bounds greyed, the arrows in the icon font; it follows a theme switch.
    void dateCalendar() {
        // The weekend and out-of-bounds colours below are compared against the light tokens, so
        // the light theme is set first.
        screenshot::applyTheme(Brightness::light);
        // Bounds of 5 to 28 March with the 12th selected; the 4th falls one day before the first
        // bound.
        const QDate first(2025, 3, 5), last(2025, 3, 28);
        AppDateCalendar calendar(first, last, QDate(2025, 3, 12));
        QCOMPARE(calendar.firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        QCOMPARE(calendar.selectedDate(), QDate(2025, 3, 12));
        QCOMPARE(calendar.weekdayTextFormat(Qt::Sunday).foreground().color(),
                 AppColors::textSecondary(Brightness::light));
        // A day before the lower bound carries the quaternary text colour.
        QCOMPARE(calendar.dateTextFormat(QDate(2025, 3, 4)).foreground().color(),
                 AppColors::textQuaternary(Brightness::light));
        // A day inside the bounds, even the bound itself, gets no per-date format of its own.
        QVERIFY(!calendar.dateTextFormat().contains(QDate(2025, 3, 5)));
        // Found by the object name Qt gives the calendar's next-month button.
        auto *next = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
        // The arrow is a single icon-font glyph set as the button's text, with no icon.
        QVERIFY(next && next->icon().isNull() && next->text() == QString(QChar(0xe5cc)));
        // The formats are restyled on a theme switch, without rebuilding the calendar.
        screenshot::applyTheme(Brightness::dark);
        QCOMPARE(calendar.weekdayTextFormat(Qt::Sunday).foreground().color(),
                 AppColors::textSecondary(Brightness::dark));
        QCOMPARE(calendar.dateTextFormat(QDate(2025, 3, 4)).foreground().color(),
                 AppColors::textQuaternary(Brightness::dark));
        // Leaves the application in the light theme for the tests that follow.
        screenshot::applyTheme(Brightness::light);

        // A time at the top of the day: 23:59 in 24-hour HH:mm, and wrapping lets stepping past
        // either end go round.
        AppTimePicker time(QTime(23, 59));
        QCOMPARE(time.displayFormat(), QStringLiteral("HH:mm"));
        QCOMPARE(time.text(), QStringLiteral("23:59"));
        QVERIFY(time.wrapping());
        QVERIFY(time.minimumHeight() >= AppTimePicker::kMinHeight);
    }

    // The month button draws its name and nothing over it, in both themes: it paints as it does
    // without its menu, whose arrow would otherwise sit in the name ("十二月ˬ").
    void dateCalendarMonthHasNoArrow_data() {
        // Written out rather than through addThemes; the rows are the same.
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void dateCalendarMonthHasNoArrow() {
        QFETCH(Brightness, brightness);
        // Selecting 17 December 2026 makes the month button show December's name.
        auto *calendar = new AppDateCalendar(QDate(2026, 1, 1), QDate(2100, 12, 31), QDate(2026, 12, 17));
        screenshot::Shot shot = screenshot::render(calendar, brightness, 420);
        Host host(shot.host);
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        // The button does have a menu, so the comparison below is not trivial.
        QVERIFY(month && month->menu());
        QCOMPARE(month->text(), QStringLiteral("十二月"));
        const QImage withMenu = month->grab().toImage();
        QMenu *menu = month->menu();
        // The menu is detached only for one grab and put back at once, so the calendar keeps its
        // month menu.
        month->setMenu(nullptr);
        const QImage without = month->grab().toImage();
        month->setMenu(menu);
        // Pixel-identical grabs mean the menu adds nothing to the painting, no arrow in
        // particular.
        QCOMPARE(withMenu, without);
        // Leaves the application in the light theme for the tests that follow.
        screenshot::applyTheme(Brightness::light);
    }

    void appButtonTaps() {
        int pressed = 0;
        // The callback counts presses through a reference to the local counter.
        auto *button = new AppButton(QStringLiteral("提交"), [&] { ++pressed; });
        screenshot::Shot shot = screenshot::render(button, Brightness::light, 400);
        Host host(shot.host);
        QVERIFY(userinput::click(button));
        QCOMPARE(pressed, 1);
        // A button with a callback and not loading is active.
        QVERIFY(button->isActive());

        // Loading: the spinner replaces icon and label, and taps are ignored even with onPressed.
        button->setLoading(true);
        QVERIFY(!button->isActive());
        // Both clicks land but neither reaches the callback, so the count stays at 1.
        QVERIFY(userinput::click(button));
        QVERIFY(userinput::click(button));
        QCOMPARE(pressed, 1);
        // Ending the loading state restores taps, and the count reaches 2.
        button->setLoading(false);
        QVERIFY(userinput::click(button));
        QCOMPARE(pressed, 2);

        // No onPressed: grey and deaf.
        button->setOnPressed({});
        // An empty callback turns the button inactive, and a click then changes nothing.
        QVERIFY(!button->isActive());
        QVERIFY(userinput::click(button));
        QCOMPARE(pressed, 2);
    }

    void loadingHidesTheLabel() {
        const QString label = QStringLiteral("这是一个很长的按钮标签文字");
        // Builds and renders a fresh button for each call, so the loading and idle cases share no
        // state, and counts whitish pixels in the label area.
        auto whiteInLabelArea = [&](bool loading) {
            auto *button = new AppButton(label, [] {});
            button->setLoading(loading);
            // Dark: the grey of a loading button is dark, so white can only be the label.
            screenshot::Shot shot = screenshot::render(button, Brightness::dark, 600);
            // The host, and the button in it, is deleted when the lambda returns.
            Host host(shot.host);
            int white = 0;
            const int cx = button->width() / 2;
            // A 65 by 16 pixel patch left of centre, columns cx − 80 to cx − 16 and rows 14 to 29,
            // where the long label's text lies.
            for (int x = cx - 80; x < cx - 15; ++x) {
                for (int y = 14; y < 30; ++y) white += whiteish(shot.at(x, y)) ? 1 : 0;
            }
            return white;
        };
        // The idle label leaves more than 20 whitish pixels in the patch; the loading one leaves
        // none at all.
        QVERIFY(whiteInLabelArea(false) > 20);
        QCOMPARE(whiteInLabelArea(true), 0);
    }

    void segmentedLooks_data() { addThemes(); }
    void segmentedLooks() {
        QFETCH(Brightness, brightness);
        // Two options with "wx" chosen at start, which is index 1.
        auto *seg = new AppSegmented<QString>(
            {{QStringLiteral("pw"), QStringLiteral("密码登录")}, {QStringLiteral("wx"), QStringLiteral("微信登录")}},
            QStringLiteral("wx"), [](QString) {});
        screenshot::Shot shot = screenshot::render(seg, brightness, 400);
        Host host(shot.host);
        // The control is 44 high and each segment 36, leaving 8 pixels of track around the
        // segments.
        QCOMPARE(seg->height(), 44);
        QCOMPARE(seg->selectedIndex(), 1);
        const QRectF first = seg->segmentRect(0), second = seg->segmentRect(1);
        QCOMPARE(first.height(), 36.0);
        QCOMPARE(first.width(), second.width());
        // The track is the same dark fill in both themes; the selected segment lies on the gradient.
        QCOMPARE(shot.at(2, 22), AppColors::segmentedFill());
        // The unselected segment shows the track's own fill.
        QCOMPARE(shot.at(int(first.left()) + 4, 22), AppColors::segmentedFill());
        // The selected segment begins on the gradient near brand blue.
        QVERIFY(near(shot.at(int(second.left()) + 4, 22), AppColors::brandBlue(), 10));
    }

    void segmentedReselect() {
        QStringList changes;
        auto *seg = new AppSegmented<QString>({{QStringLiteral("a"), QStringLiteral("速答")},
                                               {QStringLiteral("b"), QStringLiteral("深度")},
                                               {QStringLiteral("c"), QStringLiteral("智能体")}},
                                              QStringLiteral("b"), [&](QString v) { changes << v; });
        // Rendered so the segment rectangles have real positions for the clicks.
        screenshot::Shot shot = screenshot::render(seg, Brightness::dark, 500);
        Host host(shot.host);
        // Clicks the centre of segment i, taken from its rectangle.
        auto tap = [&](int i) { QVERIFY(userinput::click(seg, {}, seg->segmentRect(i).center().toPoint())); };
        tap(1);  // the selected one still reports
        QCOMPARE(changes, QStringList{QStringLiteral("b")});
        tap(2);
        // Each tap appends its option's value; the list grows and is never deduplicated.
        QCOMPARE(changes, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        // The caller owns the selection.
        QCOMPARE(seg->selectedIndex(), 1);
        seg->setSelected(QStringLiteral("c"));
        QCOMPARE(seg->selectedIndex(), 2);
        // A value matching no option leaves nothing selected, index −1.
        seg->setSelected(QStringLiteral("zzz"));
        QCOMPARE(seg->selectedIndex(), -1);
        QVERIFY(userinput::click(seg, {}, QPoint(1, 1)));  // the inset is no segment
        // Still the two earlier reports.
        QCOMPARE(changes.size(), 2);
    }

    void baseDialogLooks_data() { addThemes(); }
    void baseDialogLooks() {
        QFETCH(Brightness, brightness);
        // A 1000 by 800 stage stands for the window area the dialog dims.
        auto *stage = new QWidget();
        stage->setFixedSize(1000, 800);
        auto *body = new QWidget();
        // Built without footerText, so the footer falls back to its default label.
        auto *dialog = new BaseDialog({.title = QStringLiteral("设置"),
                                       .iconGlyph = QString(QChar(0xe8b8)),
                                       .onClose = [] {},
                                       .body = body,
                                       .width = 520,
                                       .height = 680},
                                      stage);
        // The dialog covers the whole stage; the box is laid out inside it.
        dialog->setGeometry(stage->rect());
        // Width 1048 gives the stage its full 1000 pixels inside the 48 pixels of host margin.
        screenshot::Shot shot = screenshot::render(stage, brightness, 1048);
        Host host(shot.host);
        // Centred: (1000 − 520) / 2 = 240 across and (800 − 680) / 2 = 60 down.
        QCOMPARE(dialog->boxGeometry(), QRect(240, 60, 520, 680));
        QCOMPARE(dialog->box()->geometry(), dialog->boxGeometry());
        const AppTheme &theme = AppTheme::of(brightness);
        // The stage's corner shows the dimming colour blended over the theme canvas.
        QVERIFY(near(shot.at(10, 10), blend(themeColor(0x000000, 54), theme.canvas), 2));
        const QPoint inBody = body->mapTo(stage, QPoint(body->width() / 2, body->height() / 2));
        // The centre of the body shows the box's surfaceContainerHighest fill.
        QCOMPARE(shot.at(inBody), theme.surfaceContainerHighest);
        QCOMPARE(dialog->footerLabel(), QStringLiteral("关闭"));
        // The shadow darkens the dimmed area just under the box.
        const QColor dim = shot.at(500, 790), underBox = shot.at(500, 745);
        QVERIFY(underBox.lightness() < dim.lightness());
    }

    void baseDialogTaps() {
        int closed = 0;
        auto *stage = new QWidget();
        // The stage is 600 high, lower than the requested 680.
        stage->setFixedSize(900, 600);
        auto *body = new QWidget();
        auto *dialog = new BaseDialog({.title = QStringLiteral("关于"),
                                       .iconGlyph = QString(QChar(0xe88f)),
                                       .onClose = [&] { ++closed; },
                                       .body = body,
                                       .width = 520,
                                       .height = 680,
                                       .footerText = QStringLiteral("知道了")},
                                      stage);
        dialog->setGeometry(stage->rect());
        screenshot::Shot shot = screenshot::render(stage, Brightness::light, 948);
        Host host(shot.host);
        // The box's height is clamped to the stage's 600.
        QCOMPARE(dialog->boxGeometry().height(), 600);  // at most the area's height
        QCOMPARE(dialog->footerLabel(), QStringLiteral("知道了"));

        // Clicks in the body or inside the box leave the dialog open.
        QVERIFY(userinput::click(body, {}, body->rect().center()));
        QVERIFY(userinput::click(dialog->box(), {}, QPoint(30, 30)));
        QCOMPARE(closed, 0);
        // At x = 10 the click is in the dimmed area; the 520-wide box starts at (900 − 520) / 2 =
        // 190.
        QVERIFY(userinput::click(dialog, {}, QPoint(10, 300)));
        QCOMPARE(closed, 1);
        // The close button and the footer button each call onClose once more.
        QVERIFY(userinput::click(dialog->closeButton()));
        QCOMPARE(closed, 2);
        QVERIFY(userinput::click(dialog->footerButton()));
        QCOMPARE(closed, 3);
        // A press that starts in the box and ends outside is no tap on the dimmed area.
        QTest::mousePress(dialog->box(), Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(10, 300));
        QCOMPARE(closed, 3);
    }

    void cardLooks_data() { addThemes(); }
    void cardLooks() {
        QFETCH(Brightness, brightness);
        auto *body = new QWidget();
        // A minimum size gives the body real extent for the card to pad.
        body->setMinimumSize(200, 60);
        auto *card = new AppCard(body);
        screenshot::Shot shot = screenshot::render(card, brightness, 500);
        Host host(shot.host);
        // The 28.8-pixel padding lands the body at 29 after rounding.
        QCOMPARE(body->pos(), QPoint(29, 29));  // 28.8 px of padding
        // The card is the body plus 2 × 28.8 = 57.6 pixels of padding, within a pixel.
        QVERIFY(qAbs(card->width() - body->width() - 57.6) <= 1);
        QCOMPARE(card->radius(), 14.0);
        // Eight pixels down, inside the top padding, the card shows the theme surface.
        QCOMPARE(shot.at(card->width() / 2, 8), AppTheme::of(brightness).surface);
        // The card shadow falls below the card.
        const QColor canvas = AppTheme::of(brightness).canvas;
        // Two pixels below the card, the shadow leaves the canvas darker.
        QVERIFY(shot.at(card->width() / 2, card->height() + 2).lightness() < canvas.lightness());
    }

    void surfaceAnimates() {
        auto *body = new QWidget();
        body->setMinimumSize(100, 40);
        // Starts with 10 pixels of padding on every side.
        auto *surface = new AppSurface(body, QMarginsF(10, 10, 10, 10));
        screenshot::Shot shot = screenshot::render(surface, Brightness::light, 400);
        Host host(shot.host);
        QCOMPARE(body->pos(), QPoint(10, 10));
        // padding() reports the new value at once, while shownPadding() animates towards it.
        surface->setPadding(QMarginsF(30, 30, 30, 30));
        QCOMPARE(surface->padding(), QMarginsF(30, 30, 30, 30));
        // Less than halfway from 10 to 30 just after the change.
        QVERIFY(surface->shownPadding().left() < 20);  // on its way, not there yet
        // Waits up to four animation lengths for the shown padding to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(surface->shownPadding(), QMarginsF(30, 30, 30, 30), AppSurface::kAnimationMs * 4);
        // Lets the layout place the body at the padding shown.
        QApplication::processEvents();
        QCOMPARE(body->pos(), QPoint(30, 30));

        // A theme switch moves the look over the same time.
        screenshot::applyTheme(Brightness::dark);
        // Just after the switch the shown fill has not reached the dark surface yet.
        QVERIFY(surface->shownFill() != AppColors::surface(Brightness::dark));
        QTRY_COMPARE_WITH_TIMEOUT(surface->shownFill(), AppColors::surface(Brightness::dark),
                                  AppSurface::kAnimationMs * 4);
        // Once the fill has arrived, the border shows the dark theme's value.
        QCOMPARE(surface->shownBorder(), themeColor(0xFFFFFF, 16));
    }

    void inputLooks_data() { addThemes(); }
    void inputLooks() {
        QFETCH(Brightness, brightness);
        auto *trailing = new QWidget();
        // Starts obscured, as the Password echo mode below shows; the size limits go to the
        // trailing widget, min 20 by 20 and max 32 by 32.
        auto *input = new AppInput(QStringLiteral("密码"), QStringLiteral("请输入密码"), true, trailing,
                                   AppInput::SizeLimits{QSize(20, 20), QSize(32, 32)});
        screenshot::Shot shot = screenshot::render(input, brightness, 400);
        Host host(shot.host);
        QCOMPARE(input->labelView()->currentColor(), AppColors::textSecondary(brightness));
        QCOMPARE(input->labelView()->textFont().weight(), QFont::Medium);
        // The gap from the label's bottom to the field box's top is exactly kLabelGap.
        QCOMPARE(input->fieldBox()->y() - input->labelView()->height(), AppInput::kLabelGap);
        QCOMPARE(trailing->minimumSize(), QSize(20, 20));
        QCOMPARE(trailing->maximumSize(), QSize(32, 32));
        QCOMPARE(input->field()->placeholderText(), QStringLiteral("请输入密码"));

        QWidget *box = input->fieldBox();
        // Four pixels in from the box's left edge, at mid height, where only the fill shows.
        const QPoint inside = box->mapTo(input, QPoint(4, box->height() / 2));
        QVERIFY(near(shot.at(inside), AppTheme::of(brightness).inputFill, 2));

        // A 1.5 px brand-blue border only while the text has the focus.
        host->activateWindow();
        // Text focus needs an active window, so the test waits until the host is active.
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        // The centre of the box's top edge, in host coordinates, where the border is drawn.
        const QPoint edge = box->mapTo(host.get(), QPoint(box->width() / 2, 0));
        input->field()->clearFocus();
        QApplication::processEvents();
        // Unfocused, the edge is far from brand blue; focused it is within 12.
        QVERIFY(!near(host->grab().toImage().pixelColor(edge), AppColors::brandBlue(), 40));
        input->field()->setFocus();
        QApplication::processEvents();
        QVERIFY(near(host->grab().toImage().pixelColor(edge), AppColors::brandBlue(), 12));

        // Obscured text shows as bullets.
        input->setText(QStringLiteral("abc"));
        QCOMPARE(input->field()->echoMode(), QLineEdit::Password);
        // Three typed characters show as three obscure characters.
        QCOMPARE(input->field()->displayText(), QString(3, AppInput::kObscureChar));
        input->setObscure(false);
        QCOMPARE(input->field()->displayText(), QStringLiteral("abc"));
    }

    void numTextUsesTabularFigures() {
        auto *num = new AppNumText(QStringLiteral("1,234.50"), AppFonts::Size::title, AppFonts::kSemiBold,
                                   fixedColor(AppColors::brandBlue()));
        screenshot::Shot shot = screenshot::render(num, Brightness::light, 300);
        Host host(shot.host);
        // A font with tabular figures gives each digit the same advance, so "1111" and "8888"
        // measure alike.
        QCOMPARE(num->height(), 24);  // line height 1.2
        const QFont f = num->textFont();
        QVERIFY(QFontInfo(f).fixedPitch());
        const QFontMetricsF fm(f);
        QCOMPARE(fm.horizontalAdvance(QStringLiteral("1111")), fm.horizontalAdvance(QStringLiteral("8888")));
        QCOMPARE(f.weight(), QFont::DemiBold);
        bool blue = false;
        // Scans the first 40 columns for any pixel near brand blue, showing the text is drawn in
        // its colour.
        for (int x = 0; x < 40 && !blue; ++x)
            for (int y = 0; y < num->height() && !blue; ++y) blue = near(shot.at(x, y), AppColors::brandBlue(), 30);
        QVERIFY(blue);
    }

    void brandLogo_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("size");
        QTest::newRow("login") << false << 52.0;
        QTest::newRow("compact") << true << 24.0;
    }
    void brandLogo() {
        QFETCH(bool, compact);
        QFETCH(qreal, size);
        // The name's font size is the same in both rows; only compact and size differ.
        auto *logo = new BrandLogo({.compact = compact, .size = size, .nameFontSize = 20});
        screenshot::Shot shot = screenshot::render(logo, Brightness::light, 400);
        Host host(shot.host);
        QCOMPARE(logo->logoBox()->size(), QSize(int(size), int(size)));
        // The name starts after the box plus 30% of its size: 52 + 16 = 68 for the login logo, 24
        // + 7 = 31 for the compact one.
        QCOMPARE(logo->nameView()->x(), int(size) + qRound(0.3 * size));
        QCOMPARE(logo->nameView()->text(), QStringLiteral("澜策®"));
        // A slogan exists only in the non-compact logo.
        QCOMPARE(bool(logo->sloganView()), !compact);
        if (!compact) {
            QCOMPARE(logo->sloganView()->text(), QStringLiteral("专业投研智能体"));
            // geometry().bottom() is inclusive, so −1 gives the gap: round(0.06 × 52) = 3 pixels.
            QCOMPARE(logo->sloganView()->y() - logo->nameView()->geometry().bottom() - 1, qRound(0.06 * size));
        }
        // The box's fill is the soft brand blue over the page.
        const QColor expected = blend(themeColor(0x2563EB, 10), AppTheme::light().canvas);
        // Seven percent into the box at half height, left of the image, where only the fill shows:
        // (3, 26) for size 52.
        QVERIFY(near(shot.at(logo->logoBox()->mapTo(logo, QPoint(int(size * 0.07), int(size / 2)))), expected, 3));
        // The brand image is drawn in the box's inner slot.
        const int inset = qCeil(size * 0.15);
        bool drawn = false;
        for (int x = inset; x < int(size) - inset && !drawn; ++x)
            for (int y = inset; y < int(size) - inset && !drawn; ++y)
                drawn = !near(shot.at(logo->logoBox()->mapTo(logo, QPoint(x, y))), expected, 30);
        QVERIFY(drawn);
    }

    void brandMark() {
        auto *mark = new BrandMark();
        screenshot::Shot shot = screenshot::render(mark, Brightness::dark, 300);
        Host host(shot.host);
        // The logo sits 12 pixels in, with the 24-pixel compact box and no slogan.
        QCOMPARE(mark->logo()->x(), 12);
        QCOMPARE(mark->logo()->logoBox()->size(), QSize(24, 24));
        QVERIFY(!mark->logo()->sloganView());
        // The name follows the theme's primary text colour.
        QCOMPARE(mark->logo()->nameView()->currentColor(), AppColors::textPrimary(Brightness::dark));
    }

    void riskFooter_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("wide") << 1280 << 520;
        QTest::newRow("narrow") << 400 << 352;
    }
    void riskFooter() {
        QFETCH(int, width);
        QFETCH(int, cardWidth);
        testenv::TestEnv env(false);
        auto *footer = new AppRiskFooter(true);
        screenshot::Shot shot = screenshot::render(footer, Brightness::light, width);
        Host host(shot.host);
        QWidget *card = footer->riskCard();
        QVERIFY(card);
        QCOMPARE(card->width(), cardWidth);
        // The card is centred in the footer; a 520-pixel card in a 1000-pixel footer would start
        // at 240.
        QCOMPARE(card->x(), (footer->width() - cardWidth) / 2);
        const QColor fill = blend(themeColor(0xF59E0B, 10), AppTheme::light().canvas);
        // Sampled 4 pixels in and 6 above the card's bottom, clear of the text.
        QVERIFY(near(shot.at(card->mapTo(footer, QPoint(4, card->height() - 6))), fill, 3));
        QCOMPARE(footer->operatorLines().size(), 1);
        // bottom() is inclusive, so −1 gives the gap from the card's last row to the first
        // operator line.
        QCOMPARE(footer->operatorLines().first()->y() - card->geometry().bottom() - 1, AppRiskFooter::kCardGap);
        // Every line of the wrapped notice fits inside the card.
        const auto texts = card->findChildren<StyledText *>();
        // Each StyledText child of the card ends above the card's height, so no wrapped line
        // spills out.
        for (StyledText *t : texts) QVERIFY(t->geometry().bottom() < card->height());
    }

    void riskFooterWithoutCard() {
        testenv::TestEnv env(false);
        auto *footer = new AppRiskFooter(false);
        screenshot::Shot shot = screenshot::render(footer, Brightness::dark, 600);
        Host host(shot.host);
        // Built with false, the footer has no risk card.
        QVERIFY(!footer->riskCard());
        QCOMPARE(footer->operatorLines().size(), 1);
        // With no card above, the first operator line sits at the top.
        QCOMPARE(footer->operatorLines().first()->y(), 0);
        QCOMPARE(footer->operatorLines().first()->currentColor(), AppColors::textTertiary(Brightness::dark));
    }

    // The operator lines are the deployment's settings; nothing unset is made up.
    void operatorLines_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing configured") << QByteArray("{}") << QStringList{QStringLiteral("© 2026 澜策 版权所有")};
        QTest::newRow("all configured")
            << QByteArray(R"({"operator_name":"某某科技有限公司","operator_website":"www.example.cn",)"
                          R"("operator_telecom_licence":"B2-0000","operator_icp_filing":"ICP-0000"})")
            << QStringList{QStringLiteral("官方网站：www.example.cn"),
                           QStringLiteral("© 2026 某某科技有限公司 版权所有"),
                           QStringLiteral("增值电信业务经营许可证：B2-0000"), QStringLiteral("ICP 备案：ICP-0000")};
        QTest::newRow("only the licence")
            << QByteArray(R"({"operator_telecom_licence":"B2-1"})")
            << QStringList{QStringLiteral("© 2026 澜策 版权所有"), QStringLiteral("增值电信业务经营许可证：B2-1")};
    }
    void operatorLines() {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, lines);
        testenv::TestEnv env(false);
        // Written before the footer is built, so the footer sees these settings.
        env.writeSupportFile(QStringLiteral("settings.json"), settings);
        AppRiskFooter footer(false);
        QStringList shown;
        // Collects the text of each line in order, for a comparison against the expected list.
        for (StyledText *t : footer.operatorLines()) shown << t->text();
        QCOMPARE(shown, lines);
    }

    // Levels move by the time that passed, towards 1 for the hovered card and 0 for the others; a
    // card that faded out is forgotten, and the tick stops once nothing moves.
    void hoverFades() {
        QStringList repainted;
        // Fades take 200 ms; an empty key means no card, and the callback records each key it is
        // asked to repaint.
        HoverFades<QString> fades(200, QString(), [&](const QString &k) { repainted << k; });
        // Moving to the empty key while nothing is hovered changes nothing and returns false.
        QVERIFY(!fades.moveTo(QString()));
        QVERIFY(fades.moveTo(QStringLiteral("a")));
        // Returns false when the hovered card is unchanged.
        QVERIFY(!fades.moveTo(QStringLiteral("a")));
        QVERIFY(fades.isFading());
        fades.advance(50);
        // 50 ms of 200 moves the level by a quarter, from 0 to 0.25.
        QCOMPARE(fades.level(QStringLiteral("a")), 0.25);
        fades.advance(500);  // never past 1
        QCOMPARE(fades.level(QStringLiteral("a")), 1.0);
        // Everything has reached its target, so nothing is fading.
        QVERIFY(!fades.isFading());

        repainted.clear();
        QVERIFY(fades.moveTo(QStringLiteral("b")));
        // Leaving "a" asks for a repaint of "a" only.
        QCOMPARE(repainted, QStringList{QStringLiteral("a")});  // the card it left
        QCOMPARE(fades.hovered(), QStringLiteral("b"));
        fades.advance(100);
        QCOMPARE(fades.level(QStringLiteral("a")), 0.5);
        // 100 ms moves each by a half: "a" from 1 to 0.5, "b" from 0 to 0.5.
        QCOMPARE(fades.level(QStringLiteral("b")), 0.5);
        QVERIFY(fades.moveTo(QString()));  // off every card: both fade out
        fades.advance(100);
        QCOMPARE(fades.level(QStringLiteral("a")), 0.0);
        // Another 100 ms takes both from 0.5 to 0.
        QCOMPARE(fades.level(QStringLiteral("b")), 0.0);
        QVERIFY(!fades.isFading());
        repainted.clear();
        fades.advance(100);  // both were forgotten: nothing to repaint
        // Faded-out cards are dropped, so a further advance repaints none.
        QVERIFY(repainted.isEmpty());

        QVERIFY(fades.moveTo(QStringLiteral("c")));
        fades.advance(100);
        fades.clear();
        QCOMPARE(fades.hovered(), QString());
        // clear resets the hovered card and the levels; "c", at 0.5, reads 0 again.
        QCOMPARE(fades.level(QStringLiteral("c")), 0.0);
    }

    // The fill inside, the hairline on the edge, the corners cut round; an empty token draws nothing.
    void roundedBox_data() {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("bordered");
        QTest::newRow("fill and border") << true << true;
        QTest::newRow("fill only") << true << false;
        QTest::newRow("border only") << false << true;
    }
    void roundedBox() {
        QFETCH(bool, filled);
        QFETCH(bool, bordered);
        const QColor fill = AppColors::brandBlue(), line = AppColors::red();
        QWidget host;
        // The host paints its own background, which gives a ground colour to compare against.
        host.setAutoFillBackground(true);
        host.resize(120, 80);
        // An empty ColorToken leaves out the fill or the border; the radius is 12.
        auto *box = new RoundedBox(filled ? fixedColor(fill) : ColorToken(), bordered ? fixedColor(line) : ColorToken(),
                                   12, &host);
        // A 100 by 60 box at (10, 10), so its centre lies at (60, 40) in the host.
        box->setGeometry(10, 10, 100, 60);
        const QImage img = host.grab().toImage();
        const QColor ground = img.pixelColor(2, 2);
        // The centre shows the fill, or the host ground when the box has none.
        QVERIFY(near(img.pixelColor(60, 40), filled ? fill : ground, 2));
        // The middle of the top edge at y = 10 lies on the hairline; the tolerance of 60 allows
        // for its antialiasing.
        if (bordered) QVERIFY(near(img.pixelColor(60, 10), line, 60));
        // (11, 11) lies inside the box's corner square but outside the 12-pixel arc, so it shows
        // the ground.
        QVERIFY(near(img.pixelColor(11, 11), ground, 2));  // outside the rounded corner

        // Swaps the colours: the former line colour becomes the fill, and the border is left
        // empty.
        box->setColours(fixedColor(line), {});
        // (50, 30) is the box's centre in its own coordinates.
        QVERIFY(near(box->grab().toImage().pixelColor(50, 30), line, 2));
    }
};

MIREL_TEST_MAIN(TestComponents)
#include "tst_components.moc"
