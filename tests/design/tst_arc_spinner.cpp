#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/chat_palette.h"
#include "design/tokens/update_palette.h"
#include "design/widgets/arc_spinner.h"
#include "screenshot.h"
#include "test_main.h"

#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(Brightness)

using screenshot::blend;
using screenshot::near;

// The one spinner of the client, in each of the looks its screens give it.
class TestArcSpinner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The arc is drawn in its colour, inside the widget, and turns only while it is shown.
    void arcSpinner_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("fixed stroke") << 28 << false;
        QTest::newRow("stroke grows with the size") << 40 << true;
    }
    void arcSpinner() {
        QFETCH(int, size);
        QFETCH(bool, scaled);
        const QColor ink(AppColors::brandBlue());
        const ArcStroke stroke = scaled ? ArcStroke::scaled(size) : ArcStroke{};
        QWidget host;
        auto *spinner = new ArcSpinner(size, fixedColor(ink), stroke, &host);
        QCOMPARE(spinner->size(), QSize(size, size));
        QVERIFY(!spinner->isTurning());
        // At rest the arc starts at three o'clock and runs anticlockwise through twelve to six.
        const QImage img = spinner->grab().toImage();
        const int mid = size / 2;
        const int edge = int(stroke.inset);
        QVERIFY(near(img.pixelColor(mid, edge), ink, 40));  // twelve o'clock
        QVERIFY(near(img.pixelColor(edge, mid), ink, 40));  // nine o'clock
        const qreal r = size / 2.0 - stroke.inset;
        const QPointF gap = QPointF(size / 2.0, size / 2.0) + QPointF(r, r) * 0.7071;  // half past four
        const QColor ground = img.pixelColor(0, 0);
        QVERIFY(!near(ground, ink, 40));
        QCOMPARE(img.pixelColor(gap.toPoint()), ground);

        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(spinner->isTurning());
        spinner->hide();
        QVERIFY(!spinner->isTurning());
        spinner->show();
        QVERIFY(spinner->isTurning());
        host.hide();
        QVERIFY(!spinner->isTurning());
    }

    // Each look of the one spinner, in each theme: its size, the arc in the colour of the widget's
    // brightness where the look puts it at rest, its track (or nothing) in the gap, and turning only
    // while shown.
    void spinnerLooks_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QList<qreal>>("arcAngles");  // degrees anticlockwise from three o'clock
        QTest::addColumn<qreal>("gapAngle");
        const QList<qreal> threeQuarters{90, 180}, ring{40, 80}, shortArc{30, 70};
        for (const Brightness b : {Brightness::light, Brightness::dark}) {
            const char *theme = b == Brightness::dark ? "dark" : "light";
            QTest::addRow("chat, %s", theme) << QStringLiteral("chat") << b << threeQuarters << qreal(-45);
            QTest::addRow("chat with its own stroke, %s", theme)
                << QStringLiteral("chat stroke") << b << threeQuarters << qreal(-45);
            QTest::addRow("ring, %s", theme) << QStringLiteral("ring") << b << ring << qreal(180);
            QTest::addRow("update, %s", theme) << QStringLiteral("update") << b << shortArc << qreal(180);
        }
    }
    void spinnerLooks() {
        QFETCH(QString, look);
        QFETCH(Brightness, brightness);
        QFETCH(QList<qreal>, arcAngles);
        QFETCH(qreal, gapAngle);
        const auto ink = [](Brightness b) { return AppColors::textPrimary(b); };
        ArcSpinnerStyle style;
        if (look == u"chat")
            style = ChatPalette::spinner(24, ink);
        else if (look == u"chat stroke")
            style = ChatPalette::spinner(24, ink, 2.5);
        else if (look == u"ring")
            style = ArcSpinnerStyle::ring(28, ArcSpinner::byBrightness(ink));
        else
            style = UpdatePalette::spinner(36);
        QWidget host;
        host.setPalette(AppTheme::of(brightness).palette());
        auto *spinner = new ArcSpinner(style, &host);
        QCOMPARE(spinner->size(), QSize(style.size, style.size));
        QCOMPARE(spinner->sizeHint(), QSize(style.size, style.size));
        QVERIFY(!spinner->isTurning());

        const QColor arc = look == u"update" ? UpdatePalette::DialogStyle::of(brightness).accent : ink(brightness);
        const QImage img = spinner->grab().toImage();
        const QColor ground = img.pixelColor(0, 0);
        QVERIFY(!near(ground, arc, 40));
        const qreal r = style.size / 2.0 - style.stroke.inset;
        const auto at = [&](qreal degrees) {
            const qreal a = qDegreesToRadians(degrees);
            const QPointF centre(style.size / 2.0, style.size / 2.0);
            const QPointF p = centre + QPointF(std::cos(a), -std::sin(a)) * r;
            return img.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));  // the pixel holding it
        };
        for (const qreal angle : arcAngles) QVERIFY2(near(at(angle), arc, 40), qPrintable(QString::number(angle)));
        if (style.track) {
            const QColor track = blend(style.track(spinner), ground);
            QVERIFY(!near(track, arc, 40));
            QVERIFY(near(at(gapAngle), track, 24));
        } else {
            QCOMPARE(at(gapAngle), ground);
        }

        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(spinner->isTurning());
        spinner->hide();
        QVERIFY(!spinner->isTurning());
        spinner->show();
        QVERIFY(spinner->isTurning());
    }
};

MIREL_TEST_MAIN(TestArcSpinner)
#include "tst_arc_spinner.moc"
