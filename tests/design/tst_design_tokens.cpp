/*
 * Checks the design tokens against fixed values. It covers text scale factors by window width,
 * colour tokens in dark and light, card shadows and brand glows, and the theme's colours and
 * palette. It also checks that the generated style sheet paints buttons and inputs in theme
 * colours, and that icons look up correctly. Tokens are checked both in their Brightness form and
 * in their widget form, which follows whatever screenshot::applyTheme last set.
 */
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_elevation.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/app_text_style.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using BrightToken = QColor (*)(Brightness);
// Registering the function-pointer type and Brightness lets QTest store them in data columns and
// fetch them with QFETCH.
Q_DECLARE_METATYPE(BrightToken)
Q_DECLARE_METATYPE(Brightness)

class TestDesignTokens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of each width breakpoint: 999 gives 1.0, 1000 and 1599 give 1.05,
    // 1600 and 2199 give 1.1, and 2200 gives 1.15. rbase is 14 times the factor, e.g. 14 × 1.05 =
    // 14.7.
    void scaleFactor_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("rbase");
        QTest::newRow("999") << 999 << 1.0 << 14.0;
        QTest::newRow("1000") << 1000 << 1.05 << 14.7;
        QTest::newRow("1599") << 1599 << 1.05 << 14.7;
        QTest::newRow("1600") << 1600 << 1.1 << 15.4;
        QTest::newRow("2199") << 2199 << 1.1 << 15.4;
        QTest::newRow("2200") << 2200 << 1.15 << 16.1;
    }
    void scaleFactor() {
        QFETCH(int, width);
        QFETCH(double, factor);
        QFETCH(double, rbase);
        QCOMPARE(AppTextStyle::scaleFactor(width), factor);
        // The derived sizes are compared fuzzily, because products like 14 × 1.05 are not exact in
        // binary floating point.
        QVERIFY(qFuzzyCompare(AppTextStyle::rbase(width), rbase));
        // The small, medium and large sizes scale bases of 13, 16 and 20 by the same factor.
        QVERIFY(qFuzzyCompare(AppTextStyle::rsm(width), 13 * factor));
        QVERIFY(qFuzzyCompare(AppTextStyle::rmd(width), 16 * factor));
        QVERIFY(qFuzzyCompare(AppTextStyle::rlg(width), 20 * factor));
    }

    // The widget form reads the width of the widget's window, not of the widget.
    void scaleFactorFollowsTheWindow() {
        QWidget window;
        window.resize(1600, 900);
        auto *child = new QWidget(&window);
        child->resize(300, 40);
        // The child is only 300 wide, which would give 1.0, so 1.1 shows that the window's width
        // of 1600 is used.
        QCOMPARE(AppTextStyle::scaleFactor(child), 1.1);
        // Only the window is resized, so rbase dropping to 14.0 shows the width is read again on
        // each call.
        window.resize(999, 900);
        QCOMPARE(AppTextStyle::rbase(child), 14.0);
    }

    void colorTokens_data() {
        QTest::addColumn<BrightToken>("token");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        // Each row holds the expected dark colour, then the light one.
        QTest::newRow("textPrimary") << BrightToken(AppColors::textPrimary) << QColor(0xE8E8E8) << QColor(0x262626);
        QTest::newRow("textSecondary") << BrightToken(AppColors::textSecondary) << QColor(0xA6A6A6) << QColor(0x595959);
        QTest::newRow("textTertiary") << BrightToken(AppColors::textTertiary) << QColor(0x737373) << QColor(0x8C8C8C);
        QTest::newRow("textQuaternary") << BrightToken(AppColors::textQuaternary) << QColor(0x525252)
                                        << QColor(0xBFBFBF);
        // The translucent tokens carry alpha, such as 41 for dark borderSubtle, and the comparison
        // of rgba() below includes it.
        QTest::newRow("borderSubtle") << BrightToken(AppColors::borderSubtle) << QColor(255, 255, 255, 41)
                                      << QColor(0, 0, 0, 31);
        // borderAccent, primarySoftFill and onPrimaryFill are expected to be the same in both
        // themes.
        QTest::newRow("borderAccent") << BrightToken(AppColors::borderAccent) << QColor(0x25, 0x63, 0xEB, 64)
                                      << QColor(0x25, 0x63, 0xEB, 64);
        QTest::newRow("surface") << BrightToken(AppColors::surface) << QColor(0x1E293B) << QColor(0xFFFFFF);
        QTest::newRow("surfaceElevated") << BrightToken(AppColors::surfaceElevated) << QColor(0x263248)
                                         << QColor(0xF8F9FC);
        QTest::newRow("surfaceHover") << BrightToken(AppColors::surfaceHover) << QColor(0x334155) << QColor(0xEFF1F5);
        QTest::newRow("primarySoftFill") << BrightToken(AppColors::primarySoftFill) << QColor(0x25, 0x63, 0xEB, 26)
                                         << QColor(0x25, 0x63, 0xEB, 26);
        QTest::newRow("onPrimaryFill") << BrightToken(AppColors::onPrimaryFill) << QColor(0xFFFFFF) << QColor(0xFFFFFF);
    }
    void colorTokens() {
        QFETCH(BrightToken, token);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        QCOMPARE(token(Brightness::dark).rgba(), dark.rgba());
        QCOMPARE(token(Brightness::light).rgba(), light.rgba());
    }

    // The widget forms read the theme from the palette the widget is drawn with.
    void tokensFollowTheAppliedTheme() {
        QWidget w;
        // w is created once and never given a theme of its own, so its results can change only
        // through applyTheme between the checks.
        screenshot::applyTheme(Brightness::dark);
        QCOMPARE(AppTheme::brightnessOf(&w), Brightness::dark);
        QCOMPARE(AppColors::textPrimary(&w), QColor(0xE8E8E8));
        QCOMPARE(AppElevation::cardOf(&w), AppElevation::cardOf(Brightness::dark));
        screenshot::applyTheme(Brightness::light);
        QCOMPARE(AppTheme::brightnessOf(&w), Brightness::light);
        QCOMPARE(AppColors::textPrimary(&w), QColor(0x262626));
        QCOMPARE(AppColors::surface(&w), QColor(0xFFFFFF));
    }

    void cardShadows() {
        // The dark card shadow is heavier than the light one: alpha 102, 4 px down and blur 16,
        // against alpha 31, 2 px down and blur 12.
        const QList<BoxShadow> dark = AppElevation::cardOf(Brightness::dark);
        QCOMPARE(dark.size(), 1);
        QCOMPARE(dark[0].color, QColor(0, 0, 0, 102));
        QCOMPARE(dark[0].offset, QPointF(0, 4));
        QCOMPARE(dark[0].blurRadius, 16.0);
        QCOMPARE(dark[0].spreadRadius, 0.0);
        const QList<BoxShadow> light = AppElevation::cardOf(Brightness::light);
        QCOMPARE(light.size(), 1);
        QCOMPARE(light[0].color, QColor(0, 0, 0, 31));
        QCOMPARE(light[0].offset, QPointF(0, 2));
        QCOMPARE(light[0].blurRadius, 12.0);
        // The brand glow has two layers; the first has a spread of -2, which shrinks it inside the
        // shape's outline.
        const QList<BoxShadow> glows = AppElevation::brandGlows();
        QCOMPARE(glows.size(), 2);
        QCOMPARE(glows[0].spreadRadius, -2.0);
        QCOMPARE(glows[1].blurRadius, 4.0);
    }

    void themeValues() {
        const AppTheme &l = AppTheme::light(), &d = AppTheme::dark();
        QCOMPARE(l.canvas, QColor(0xF5F7FA));
        QCOMPARE(d.canvas, QColor(0x0F172A));
        QCOMPARE(l.surfaceContainerHighest, QColor(0xF8F9FC));
        QCOMPARE(d.surfaceContainerHighest, QColor(0x263248));
        QCOMPARE(l.divider, QColor(0, 0, 0, 31));
        QCOMPARE(d.divider, QColor(255, 255, 255, 41));
        QCOMPARE(d.cardShadow, QColor(0, 0, 0, 128));
        QCOMPARE(l.dialogElevation, 8);
        QCOMPARE(d.dialogElevation, 12);
        // primaryContainer matches the primarySoftFill colour token.
        QCOMPARE(l.primaryContainer, QColor(0x25, 0x63, 0xEB, 26));
        QCOMPARE(AppTheme::of(Brightness::dark).brightness, Brightness::dark);
        // The palette is built from the canvas, so a widget's brightness can be read back from it.
        QCOMPARE(l.palette().color(QPalette::Window), QColor(0xF5F7FA));
        // The dark placeholder text uses the same value as the dark textQuaternary token.
        QCOMPARE(d.palette().color(QPalette::PlaceholderText), QColor(0x525252));
    }

    // The generated style sheet parses and gives the standard buttons and inputs the theme's
    // colours and shapes in both themes.
    void styleSheetDrawsStandardWidgets_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void styleSheetDrawsStandardWidgets() {
        QFETCH(Brightness, brightness);
        // Any warning mentioning a style sheet, in any case and with or without a space, fails the
        // row, so parse problems that Qt reports only as warnings are caught.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
        const AppTheme &theme = AppTheme::of(brightness);
        auto *box = new QWidget();
        auto *layout = new QVBoxLayout(box);
        auto *filled = new QPushButton(QStringLiteral("确定"));
        auto *disabled = new QPushButton(QStringLiteral("确定"));
        // The disabled button is checked against its own fill, which differs from the primary fill
        // of the enabled one.
        disabled->setEnabled(false);
        auto *edit = new QLineEdit();
        layout->addWidget(filled);
        layout->addWidget(disabled);
        layout->addWidget(edit);
        // The shot covers box, so the points below are mapped from each child into box coordinates
        // before sampling.
        screenshot::Shot shot = screenshot::render(box, brightness, 400);
        // The style sheet must give buttons a height of at least 44.
        QVERIFY(filled->height() >= 44);
        // Sampled 4 px below the top at the horizontal centre, a point on the button's fill.
        QCOMPARE(shot.at(filled->mapTo(box, QPoint(filled->width() / 2, 4))), theme.primary);
        // Sampled 6 px in from the left edge at mid height.
        QCOMPARE(shot.at(disabled->mapTo(box, QPoint(6, disabled->height() / 2))), theme.disabledButtonFill);
        // The input fill is checked with near and a tolerance of 2 rather than an exact match.
        QVERIFY(screenshot::near(shot.at(edit->mapTo(box, QPoint(8, edit->height() / 2))), theme.inputFill, 2));
        delete shot.host;
    }

    void iconTable() {
        QSet<int> seen;
        for (const AppIcons::Entry &e : AppIcons::table()) {
            // A repeated code point fails the test, with that number as the message.
            QVERIFY2(!seen.contains(e.codePoint), qPrintable(QString::number(e.codePoint)));
            seen.insert(e.codePoint);
        }
        // Regular and filled forms where the design distinguishes them (pinned, starred).
        QCOMPARE(AppIcons::glyph(58474), QString(QChar(0xe83a)));
        QCOMPARE(AppIcons::glyph(58474, true), QString(QChar(0xe838)));
        QCOMPARE(AppIcons::glyph(58594), QString(QChar(0xe001)));
        // An unknown id gives an empty glyph, and find gives nothing for it.
        QVERIFY(AppIcons::glyph(12345).isEmpty());
        QVERIFY(!AppIcons::find(12345));
    }
};

MIREL_TEST_MAIN(TestDesignTokens)
#include "tst_design_tokens.moc"
