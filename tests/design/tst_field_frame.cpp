// The field frame that the boxes acting like input fields share (the task form's value and stock
// boxes, the account centre's date boxes): each paints it in its tokens' colours, in both themes
// and in every state it has, with the rounded corners clear.
#include "design/tokens/credit_palette.h"
#include "features/credit/pages/date_filter_bar.h"
#include "features/tasks/cron_stock_box.h"
#include "features/tasks/task_form_fields.h"
#include "features/tasks/task_row_style.h"
#include "screenshot.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/resources.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QtTest>
#include <cmath>
#include <memory>

// Lets Brightness travel through QTest data columns: QTest::addColumn and QFETCH need the type
// registered with the meta-type system.
Q_DECLARE_METATYPE(Brightness)

using screenshot::blend;
using screenshot::near;

namespace {

// Each value is one box in one state. The pairs share a widget type and differ only in a setting:
// enabled, chip content or pointer hover.
enum class FramedBox { value, valueDisabled, stocksEmpty, stocksChosen, date, dateHovered };

// Frees the render host through std::unique_ptr. A failing QVERIFY returns early from the test,
// and the host is still deleted.
struct HostDeleter {
    void operator()(QWidget *w) const { delete w; }
};

// Takes the integer mean of each channel and drops alpha. For example, (10,20,30) and (11,21,31)
// give (10,20,30), because the division truncates.
QColor halfway(const QColor &a, const QColor &b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

}  // namespace

class TestFieldFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initAppResources(); }

    // Crosses six kinds with both themes to make twelve rows, named like "date_hovered_dark".
    void framePainted_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<FramedBox>("kind");
        const std::pair<const char *, FramedBox> kinds[] = {
            {"value", FramedBox::value},
            {"value_disabled", FramedBox::valueDisabled},
            {"stocks_empty", FramedBox::stocksEmpty},
            {"stocks_chosen", FramedBox::stocksChosen},
            {"date", FramedBox::date},
            {"date_hovered", FramedBox::dateHovered},
        };
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s_light", name) << Brightness::light << kind;
            QTest::addRow("%s_dark", name) << Brightness::dark << kind;
        }
    }
    // Builds the chosen box and sets the colours it must show. The defaults are the theme's input
    // fill and divider. The date boxes swap in the selectable style, whose fill depends on hover.
    void framePainted() {
        QFETCH(Brightness, brightness);
        QFETCH(FramedBox, kind);
        screenshot::applyTheme(brightness);
        const AppTheme &theme = AppTheme::of(brightness);
        const auto selectable = CreditPalette::SelectableStyle::of(brightness);
        QWidget *shown = nullptr;
        QWidget *box = nullptr;
        QColor fill = theme.inputFill, border = theme.divider;
        switch (kind) {
            case FramedBox::value:
            case FramedBox::valueDisabled: {
                auto *field = new TaskFieldBox(TaskGlyphs::kPending, QStringLiteral("请选择时间"));
                field->setValue(QStringLiteral("09:30"));
                // Only valueDisabled turns the box off. The expected fill and border stay the
                // same, so a disabled field must paint the same frame.
                field->setEnabled(kind == FramedBox::value);
                shown = box = field;
                break;
            }
            case FramedBox::stocksEmpty:
            case FramedBox::stocksChosen: {
                auto *stocks = new CronStockBox();
                // A chosen stock shows as a chip laid out in the box's content. setEmpty(false)
                // takes the box out of its empty state.
                if (kind == FramedBox::stocksChosen) {
                    auto *row = new QHBoxLayout(stocks->content());
                    row->setContentsMargins(0, 0, 0, 0);
                    row->addWidget(new CronStockChip(QStringLiteral("贵州茅台"), stocks->content()));
                    row->addStretch(1);
                    stocks->setEmpty(false);
                }
                shown = box = stocks;
                break;
            }
            case FramedBox::date:
            case FramedBox::dateHovered: {
                auto *bar = new DateFilterBar();
                shown = bar;
                // The whole bar is rendered, but pixels are read only from its start box.
                box = bar->startBox();
                fill = kind == FramedBox::dateHovered ? selectable.hover : selectable.fill;
                border = selectable.border;
                break;
            }
        }
        screenshot::Shot shot = screenshot::render(shown, brightness, 420);
        // The host belongs to the unique_ptr from here on, so every exit path deletes it.
        std::unique_ptr<QWidget, HostDeleter> host(shot.host);
        QImage image = shot.image;
        if (kind == FramedBox::dateHovered) {
            // From outside the box first: the pointer may still stand where the last row left it.
            QVERIFY(userinput::move(shot.host, QPoint(2, 2), [box] { return !box->underMouse(); }));
            QVERIFY(userinput::move(box, box->rect().center(), [box] { return box->underMouse(); }));
            // The image taken before hover is stale, so the host is grabbed again once the pointer
            // rests on the box.
            image = shot.host->grab().toImage();
        }
        // Maps box coordinates to host coordinates, then scales them by the device pixel ratio and
        // floors them. For example, at a ratio of 1.5, the host point (3,7) reads image pixel
        // (4,10).
        const auto at = [&](int x, int y) {
            const QPoint p = box->mapTo(shot.host, QPoint(x, y));
            const qreal dpr = image.devicePixelRatio();
            return image.pixelColor(int(std::floor(p.x() * dpr)), int(std::floor(p.y() * dpr)));
        };
        const int mid = box->height() / 2;
        // The ground is sampled 3 pixels left of the box on its middle row, outside the frame.
        // Each expected colour is composited over it.
        const QColor ground = at(-3, mid);
        const QColor inside = blend(fill, ground);
        // The hairline lies on the box's outermost pixels, over the fill's half-covered edge.
        const QColor line = blend(border, halfway(ground, inside));
        const auto describe = [](const QColor &got, const QColor &want) {
            return (got.name(QColor::HexArgb) + QStringLiteral(" instead of ") + want.name(QColor::HexArgb)).toUtf8();
        };
        // The fill is checked 4 pixels in from each side with a tolerance of 3. The hairline
        // checks allow 8, since its edge pixels are antialiased.
        QVERIFY2(near(at(4, mid), inside, 3), describe(at(4, mid), inside).constData());
        QVERIFY2(near(at(box->width() - 4, mid), inside, 3), describe(at(box->width() - 4, mid), inside).constData());
        QVERIFY2(near(at(0, mid), line, 8), describe(at(0, mid), line).constData());
        QVERIFY2(near(at(box->width() - 1, mid), line, 8), describe(at(box->width() - 1, mid), line).constData());
        QVERIFY2(near(at(box->width() / 2, 0), line, 8), describe(at(box->width() / 2, 0), line).constData());
        QVERIFY2(near(at(box->width() / 2, box->height() - 1), line, 8),
                 describe(at(box->width() / 2, box->height() - 1), line).constData());
        // Rounded: the corners show the ground.
        QVERIFY2(near(at(0, 0), ground, 3), describe(at(0, 0), ground).constData());
        // The bottom-right corner is checked as well, so both diagonal corners are shown clear.
        QVERIFY2(near(at(box->width() - 1, box->height() - 1), ground, 3),
                 describe(at(box->width() - 1, box->height() - 1), ground).constData());
    }
};

MIREL_TEST_MAIN(TestFieldFrame)
#include "tst_field_frame.moc"
