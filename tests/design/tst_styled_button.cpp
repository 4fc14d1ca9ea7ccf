/*
 * Checks that StyledButton turns a ButtonStyle into the size hint, size policy, cursor and painted
 * pixels it asks for, and that it keeps them through state changes, theme switches and setStyle.
 * Each test puts the button into a host window with screenshot::render, and ShotHost holds that
 * host until the slot returns. userinput and focuswalk then drive real mouse and key events
 * through the window and wait on predicates. distinctLooks gives every state its own fill and ink,
 * so reading back a grabbed image shows which state and theme were painted. clientStyles feeds the
 * press and focus checks one row per production style and theme.
 */
#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/auth_palette.h"
#include "design/tokens/button_styles.h"
#include "design/tokens/credit_palette.h"
#include "design/tokens/scenario_palette.h"
#include "design/tokens/settings_palette.h"
#include "design/tokens/task_palette.h"
#include "design/tokens/update_palette.h"
#include "design/tokens/watchlist_palette.h"
#include "design/widgets/styled_button.h"
#include "focus_walk.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"
#include "user_input.h"
#include "utils/resources.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(Brightness)

using screenshot::near;

namespace {
// ShotHost owns the host widget screenshot::render returns and deletes it when the slot returns.
struct ShotHostDeleter {
    void operator()(QWidget *w) const { delete w; }
};
using ShotHost = std::unique_ptr<QWidget, ShotHostDeleter>;

// selected is a state of its own, but expectedLook maps it to the checked look.
enum class State { normal, hover, pressed, checked, selected, disabled };

// Every state in its own colours, and the fill of the normal one changing with the theme, so a
// look taken from the wrong state or the wrong theme shows in the pixels.
ButtonLooks distinctLooks(Brightness b) {
    // The normal look's first member, its fill, is textPrimary for the given brightness. The tests
    // read that fill back at x=6, and the third member is the ink they look for in the text.
    const QColor canvas = AppTheme::of(b).canvas;
    ButtonLooks looks;
    looks.normal = {AppColors::textPrimary(b), Qt::transparent, canvas, {}};
    // Hover, pressed, checked and disabled each get a fixed fill (green, amber, brand blue, red),
    // so those fills alone tell the state; their ink still follows the theme.
    looks.hover = ButtonLook{AppColors::green(), Qt::transparent, AppColors::textPrimary(b), {}};
    looks.pressed = ButtonLook{AppColors::amber(), Qt::transparent, AppColors::textPrimary(b), {}};
    looks.checked = ButtonLook{AppColors::brandBlue(), Qt::transparent, AppColors::onPrimaryFill(b), {}};
    looks.disabled = ButtonLook{AppColors::red(), Qt::transparent, AppColors::surface(b), {}};
    return looks;
}

// Fixed 40 px high with 20 px of side padding: the fill is sampled at x=6 at mid-height, clear of
// the 8 px corner rounding, and the text is looked for 20 px in from each side.
ButtonStyle testStyle() {
    ButtonStyle s;
    s.height = 40;
    s.paddingH = 20;
    s.radius = 8;
    s.fontSize = AppFonts::Size::subtitle;
    s.fontWeight = AppFonts::kBold;
    s.sizing = ButtonSizing::fixed;
    s.looks = distinctLooks;
    return s;
}

// The optional looks are dereferenced directly because distinctLooks fills all four. The last
// return covers a value outside the enumerators.
ButtonLook expectedLook(const ButtonLooks &looks, State state) {
    switch (state) {
        case State::normal:
            return looks.normal;
        case State::hover:
            return *looks.hover;
        case State::pressed:
            return *looks.pressed;
        case State::checked:
        case State::selected:
            return *looks.checked;
        case State::disabled:
            return *looks.disabled;
    }
    return looks.normal;
}

// Buttons of the client, one of each look: a box with a hover fill, an outline, a solid fill, a
// bare text, a bare glyph, a row with a trailing chevron.
struct NamedStyle {
    const char *name;
    std::function<ButtonStyle()> make;
    QString text;
};
// Built once. The data rows store an index into this list, so its order has to be the same when
// the _data slot and the test run.
const QList<NamedStyle> &clientStyles() {
    static const QList<NamedStyle> styles = {
        {"dialog footer 关闭",
         [] {
             return ButtonStyles::outlinedFooter(ButtonStyles::toneOf(AppColors::textSecondary),
                                                 ButtonStyles::toneOf(AppColors::borderSubtle));
         },
         QStringLiteral("关闭")},
        {"plain yes/no",
         [] {
             return ButtonStyles::yesNo(AppFonts::Size::body, AppFonts::kMedium,
                                        ButtonStyles::toneOf(AppColors::textSecondary));
         },
         QStringLiteral("取消")},
        {"close glyph",
         [] {
             return ButtonStyles::glyph(AppIcons::named(AppIcons::kClose), 20,
                                        ButtonStyles::toneOf(AppColors::textTertiary));
         },
         QString()},
        {"password eye", [] { return ButtonStyles::passwordEye(); }, QString()},
        {"watchlist dialog close", [] { return WatchlistPalette::dialogCloseButton(); }, QStringLiteral("关闭")},
        {"credit outlined", [] { return CreditPalette::button(CreditPalette::ButtonKind::outlined); },
         QStringLiteral("取消")},
        {"credit filled", [] { return CreditPalette::button(CreditPalette::ButtonKind::filled); },
         QStringLiteral("立即支付")},
        {"credit text", [] { return CreditPalette::button(CreditPalette::ButtonKind::text); }, QStringLiteral("查看")},
        {"task link", [] { return TaskPalette::linkButton(); }, QStringLiteral("查看报告")},
        {"scenario gate outlined", [] { return ScenarioPalette::gateButton(ScenarioPalette::GateLook::outlined); },
         QStringLiteral("稍后")},
        {"update text", [] { return UpdatePalette::textButton(true); }, QStringLiteral("稍后提醒")},
        {"settings link", [] { return SettingsPalette::linkText(); }, QStringLiteral("用户协议")},
        {"consent link row", [] { return AuthPalette::consentLinkRow(AppIcons::glyph(57914)); },
         QStringLiteral("《用户协议》")},
    };
    return styles;
}

// Whether some pixel of `area` is (nearly) `ink`: the solid middle of a glyph's stroke.
bool paintsInk(const QImage &image, const QRect &area, const QColor &ink) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), ink, 24)) return true;
    return false;
}
}  // namespace

class TestStyledButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initAppResources(); }

    void sizeHintFollowsTheStyle_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("minHeight");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("paddingH");
        QTest::addColumn<int>("paddingV");
        QTest::addColumn<bool>("glyph");
        QTest::addColumn<QString>("text");
        QTest::newRow("fixed height, padded text") << 30 << 0 << 0 << 14 << 0 << false << QStringLiteral("去充值");
        QTest::newRow("text height and vertical padding") << 0 << 0 << 0 << 16 << 12 << false << QStringLiteral("关闭");
        QTest::newRow("minimum height wins") << 0 << 44 << 0 << 16 << 4 << false << QStringLiteral("确定");
        QTest::newRow("glyph, gap and text") << 36 << 0 << 0 << 16 << 0 << true << QStringLiteral("重试");
        QTest::newRow("glyph alone") << 0 << 0 << 0 << 0 << 0 << true << QString();
        QTest::newRow("fixed width") << 36 << 0 << 92 << 0 << 0 << true << QStringLiteral("专业模式");
    }
    void sizeHintFollowsTheStyle() {
        QFETCH(int, height);
        QFETCH(int, minHeight);
        QFETCH(int, width);
        QFETCH(int, paddingH);
        QFETCH(int, paddingV);
        QFETCH(bool, glyph);
        QFETCH(QString, text);
        ButtonStyle s;
        s.height = height;
        s.minHeight = minHeight;
        s.width = width;
        s.paddingH = paddingH;
        s.paddingV = paddingV;
        s.fontSize = AppFonts::Size::compact;
        s.fontWeight = AppFonts::kMedium;
        if (glyph) {
            s.glyph = AppIcons::named(AppIcons::kClose);
            s.iconSize = 18;
            s.iconGap = 6;
        }
        StyledButton button(s, text);
        const QFont font = AppFonts::ui(AppFonts::Size::compact, AppFonts::kMedium);
        QCOMPARE(AppFonts::pixelSizeF(button.font()), AppFonts::pixelSizeF(font));
        QCOMPARE(button.font().weight(), font.weight());
        const QFontMetricsF fm(font);
        // The text width is rounded up to a whole pixel, and an empty text counts as 0.
        const int textWidth = text.isEmpty() ? 0 : int(std::ceil(fm.horizontalAdvance(text)));
        // The 6 px gap counts only when there is both a glyph and text. For "glyph alone": 18 + 0
        // + 0 = 18.
        const int content = (glyph ? 18 : 0) + (glyph && !text.isEmpty() ? 6 : 0) + textWidth;
        // A fixed width wins outright ("fixed width" expects 92); otherwise the content plus
        // padding on both sides: 18 + 2·0 = 18 for "glyph alone".
        const int expectedWidth = width > 0 ? width : content + 2 * paddingH;
        const int glyphHeight = glyph ? 18 : 0;
        const int tall = text.isEmpty() ? glyphHeight : std::max(glyphHeight, int(std::ceil(fm.height())));
        // A fixed height wins. Otherwise the taller of glyph and text, plus vertical padding,
        // floored at minHeight: in "minimum height wins" a font height plus 8 that is under 44
        // yields 44.
        const int expectedHeight = height > 0 ? height : std::max(minHeight, tall + 2 * paddingV);
        QCOMPARE(button.sizeHint(), QSize(expectedWidth, expectedHeight));
        // A lone glyph with no padding must hint exactly its icon size, 18×18.
        if (glyph && text.isEmpty() && width == 0) QCOMPARE(button.sizeHint(), QSize(18, 18));
    }

    void sizingSetsThePolicy_data() {
        QTest::addColumn<int>("sizing");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::newRow("fixed") << int(ButtonSizing::fixed) << int(QSizePolicy::Fixed) << int(QSizePolicy::Fixed);
        QTest::newRow("expanding") << int(ButtonSizing::expanding) << int(QSizePolicy::Expanding)
                                   << int(QSizePolicy::Fixed);
    }
    void sizingSetsThePolicy() {
        QFETCH(int, sizing);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        ButtonStyle s = testStyle();
        s.sizing = ButtonSizing(sizing);
        StyledButton button(s, QStringLiteral("确定"));
        QCOMPARE(int(button.sizePolicy().horizontalPolicy()), horizontal);
        QCOMPARE(int(button.sizePolicy().verticalPolicy()), vertical);
        // Every sizing gives the pointing-hand cursor.
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);

        // With pinned sizing, the minimum and maximum both equal the hint, so a layout can neither
        // stretch nor shrink the button.
        s.sizing = ButtonSizing::pinned;
        StyledButton pinned(s, QStringLiteral("确定"));
        QCOMPARE(pinned.minimumSize(), pinned.sizeHint());
        QCOMPARE(pinned.maximumSize(), pinned.sizeHint());
    }

    void paintsTheLookOfItsState_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<int>("state");
        const std::pair<const char *, State> states[] = {
            {"normal", State::normal},   {"hover", State::hover},       {"pressed", State::pressed},
            {"checked", State::checked}, {"selected", State::selected}, {"disabled", State::disabled},
        };
        // Twelve rows: each of the six states in both themes.
        for (const Brightness b : {Brightness::light, Brightness::dark})
            for (const auto &[name, state] : states)
                QTest::addRow("%s %s", b == Brightness::light ? "light" : "dark", name) << b << int(state);
    }
    void paintsTheLookOfItsState() {
        QFETCH(Brightness, brightness);
        QFETCH(int, state);
        auto *button = new StyledButton(testStyle(), QStringLiteral("确定"));
        screenshot::Shot shot = screenshot::render(button, brightness, 300);
        ShotHost host(shot.host);
        switch (State(state)) {
            case State::normal:
                break;
            case State::hover:
                // From outside first: the pointer may still rest where an earlier row left it.
                QVERIFY(userinput::move(button, QPoint(-10, -10), [button] { return !button->underMouse(); }));
                // Then into the middle, waiting until the widget reports the pointer over it.
                QVERIFY(userinput::move(button, button->rect().center(), [button] { return button->underMouse(); }));
                break;
            case State::pressed:
                // setDown shows the pressed state without any mouse event.
                button->setDown(true);
                break;
            case State::checked:
                button->setCheckable(true);
                button->setChecked(true);
                break;
            case State::selected:
                button->setSelected(true);
                // Selection must stay apart from the checked flag even though it paints the
                // checked look.
                QVERIFY(!button->isChecked());
                break;
            case State::disabled:
                button->setEnabled(false);
                break;
        }
        const ButtonLook want = expectedLook(distinctLooks(brightness), State(state));
        // The look the button reports is checked before its pixels.
        QCOMPARE(button->currentLook().fill, want.fill);
        const QImage image = button->grab().toImage();
        // The grab is in device pixels, the logical size times the ratio.
        QCOMPARE(image.size(), button->size() * image.devicePixelRatio());
        // The fill inside the rounded corners, left of the padded text.
        QVERIFY2(near(image.pixelColor(6, image.height() / 2), want.fill, 2),
                 qPrintable(image.pixelColor(6, image.height() / 2).name()));
        // The rectangle inside the 20 px side padding and 6 px from the top and bottom, where the
        // label's ink lies.
        const QRect textArea = image.rect().adjusted(20, 6, -20, -6);
        QVERIFY(paintsInk(image, textArea, want.text));
        // Another state's ink is nowhere in the text.
        const ButtonLook normal = distinctLooks(brightness).normal;
        // The absence check runs only when the normal ink is far (over 60) from both the wanted
        // ink and the wanted fill; a closer colour could match within paintsInk's tolerance of 24.
        if (State(state) != State::normal && !near(normal.text, want.text, 60) && !near(normal.text, want.fill, 60))
            QVERIFY(!paintsInk(image, textArea, normal.text));
    }

    // A row's hover plate: the fill lies inside the inset, the button's edges show what is under it.
    void fillInsetKeepsTheEdgesClear_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("filled");
        // The button is 120×40 with a fill inset of 8 at the sides and 2 at the top and bottom:
        // x=4 lies left of 8, y=0 lies above 2, x=115 lies past 120−8=112, and (14,20) is inside.
        QTest::newRow("left of the inset") << QPoint(4, 20) << false;
        QTest::newRow("above the inset") << QPoint(60, 0) << false;
        QTest::newRow("inside the inset") << QPoint(14, 20) << true;
        QTest::newRow("right of the inset") << QPoint(115, 20) << false;
    }
    void fillInsetKeepsTheEdgesClear() {
        QFETCH(QPoint, point);
        QFETCH(bool, filled);
        ButtonStyle s = testStyle();
        s.width = 120;
        s.radius = 4;
        s.fillInset = {8, 2, 8, 2};
        s.looks = [](Brightness) {
            ButtonLooks looks;
            looks.normal = {AppColors::amber(), Qt::transparent, AppColors::textPrimary(Brightness::light), {}};
            return looks;
        };
        auto *button = new StyledButton(s, QStringLiteral("确定"));
        screenshot::Shot shot = screenshot::render(button, Brightness::light, 300);
        ShotHost host(shot.host);
        const QImage image = button->grab().toImage();
        // Width 120 from the style and height 40 from testStyle, in device pixels.
        QCOMPARE(image.size(), QSize(120, 40) * image.devicePixelRatio());
        const QPoint pixel = point * image.devicePixelRatio();
        QCOMPARE(near(image.pixelColor(pixel), AppColors::amber(), 2), filled);
    }

    void themeSwitchRepaintsInTheOtherTheme() {
        auto *button = new StyledButton(testStyle(), QStringLiteral("确定"));
        screenshot::Shot shot = screenshot::render(button, Brightness::light, 300);
        ShotHost host(shot.host);
        // The normal fill, textPrimary in light, shows at x=6 before the switch.
        QVERIFY(near(shot.at(6, button->height() / 2), AppColors::textPrimary(Brightness::light), 2));
        screenshot::applyTheme(Brightness::dark);
        // Lets the theme change reach the button and repaint it before the grab.
        QApplication::processEvents();
        const QImage dark = button->grab().toImage();
        QVERIFY(near(dark.pixelColor(6, dark.height() / 2), AppColors::textPrimary(Brightness::dark), 2));
    }

    void clickThroughTheWindow_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("enabled fires clicked") << true << 1;
        QTest::newRow("disabled stays silent") << false << 0;
    }
    void clickThroughTheWindow() {
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        auto *button = new StyledButton(testStyle(), QStringLiteral("确定"));
        button->setEnabled(enabled);
        screenshot::Shot shot = screenshot::render(button, Brightness::light, 300);
        ShotHost host(shot.host);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(userinput::click(
                    button, [&] { return clicked.count() > 0; }, {}, enabled ? 10000 : 300) == enabled);
        QCOMPARE(clicked.count(), clicks);
    }

    // A press shows on every button of the client, in both themes: held down through the window,
    // the button paints neither its normal nor its hover look.
    void everyButtonShowsItsPress_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<int>("style");
        // One row for each client style in each theme.
        for (const Brightness b : {Brightness::light, Brightness::dark})
            for (int i = 0; i < clientStyles().size(); ++i)
                QTest::addRow("%s %s", b == Brightness::light ? "light" : "dark", clientStyles()[i].name) << b << i;
    }
    void everyButtonShowsItsPress() {
        QFETCH(Brightness, brightness);
        QFETCH(int, style);
        const NamedStyle &named = clientStyles()[style];
        auto *button = new StyledButton(named.make(), named.text);
        screenshot::Shot shot = screenshot::render(button, brightness, 300);
        ShotHost host(shot.host);
        const QImage normal = button->grab().toImage();
        // The pointer is first moved off and then onto the button, so `hover` is a real hover and
        // not left over from an earlier row.
        QVERIFY(userinput::move(button, QPoint(-10, -10), [button] { return !button->underMouse(); }));
        QVERIFY(userinput::move(button, button->rect().center(), [button] { return button->underMouse(); }));
        const QImage hover = button->grab().toImage();
        QWindow *window = button->window()->windowHandle();
        const QPoint at = button->mapTo(button->window(), button->rect().center());
        // Press and release go through the window handle at the button's centre, mapped into
        // window coordinates, the way real input arrives.
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(button->isDown());
        const QImage pressed = button->grab().toImage();
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        // The release is awaited so the button is not left down for the next row.
        QTRY_VERIFY(!button->isDown());
        QVERIFY2(pressed != hover, "pressed looks hovered");
        QVERIFY2(pressed != normal, "pressed looks normal");
    }

    // Every button the keyboard reaches shows it, in both themes: Tab through the window paints the
    // focus ring. Focus from a click shows nothing (the pointer is there) until a key is pressed
    // on the button.
    void everyButtonShowsItsFocus_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<int>("style");
        for (const Brightness b : {Brightness::light, Brightness::dark})
            for (int i = 0; i < clientStyles().size(); ++i) {
                // A style that sets no focus policy is still included; only a policy without
                // TabFocus is skipped.
                const std::optional<Qt::FocusPolicy> focus = clientStyles()[i].make().focus;
                if (focus && !(*focus & Qt::TabFocus)) continue;  // never a Tab stop
                QTest::addRow("%s %s", b == Brightness::light ? "light" : "dark", clientStyles()[i].name) << b << i;
            }
    }
    void everyButtonShowsItsFocus() {
        QFETCH(Brightness, brightness);
        QFETCH(int, style);
        const NamedStyle &named = clientStyles()[style];
        auto *button = new StyledButton(named.make(), named.text);
        screenshot::Shot shot = screenshot::render(button, brightness, 300);
        ShotHost host(shot.host);
        QVERIFY(focuswalk::activate(shot.host));
        // Activating the window can give the button focus at once, so it is cleared to make
        // `normal` an unfocused image.
        button->clearFocus();  // the window's first focus
        const QImage normal = shot.host->grab().toImage();
        QVERIFY(focuswalk::tabTo(button));
        const QImage focused = shot.host->grab().toImage();
        if (screenshot::asked())
            screenshot::save(focused,
                             QStringLiteral("focus_%1_%2")
                                 .arg(brightness == Brightness::light ? "light" : "dark", QString::fromUtf8(named.name))
                                 .replace(u' ', u'_')
                                 .replace(u'/', u'_'));
        // At least 100 changed pixels counts as a visible focus ring.
        const int ring = focuswalk::changedPixels(normal, focused);
        QVERIFY2(ring >= 100, qPrintable(QStringLiteral("Tab's focus changed %1 pixels").arg(ring)));

        button->clearFocus();
        // Focus now comes from a click; with the pointer moved away, the image must equal the
        // unfocused one exactly.
        QVERIFY(userinput::click(button, [button] { return button->hasFocus(); }));
        QVERIFY(userinput::move(button, QPoint(-10, -10), [button] { return !button->underMouse(); }));
        QCOMPARE(focuswalk::changedPixels(normal, shot.host->grab().toImage()), 0);
        // A key pressed on the button makes the ring appear, matching the Tab image pixel for
        // pixel.
        QVERIFY(userinput::pressKey(button, Qt::Key_Left));
        QCOMPARE(focuswalk::changedPixels(focused, shot.host->grab().toImage()), 0);
    }

    // An underlined label underlines its text and never the glyphs beside it: with the underline
    // on, the glyphs' columns paint as they do with it off, while the text's do not.
    void glyphsAreNeverUnderlined_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::light;
        QTest::newRow("dark") << Brightness::dark;
    }
    void glyphsAreNeverUnderlined() {
        QFETCH(Brightness, brightness);
        // The consent row must have underlining on; `plain` is the same style with only the
        // underline turned off.
        const ButtonStyle underlined = AuthPalette::consentLinkRow(AppIcons::glyph(57914));
        QVERIFY(underlined.underline);
        ButtonStyle plain = underlined;
        plain.underline = false;
        // Each style is rendered in a host of its own, freed when the lambda returns; the grabbed
        // image is returned by value and outlives it.
        const auto grab = [brightness](const ButtonStyle &style) {
            auto *button = new StyledButton(style, QStringLiteral("《用户协议》"));
            screenshot::Shot shot = screenshot::render(button, brightness, 300);
            ShotHost host(shot.host);
            return button->grab().toImage();
        };
        const QImage withLine = grab(underlined), without = grab(plain);
        QCOMPARE(withLine.size(), without.size());
        const qreal dpr = withLine.devicePixelRatio();
        // Turns a logical x range, end exclusive, into a device-pixel rectangle over the full
        // image height.
        const auto columns = [&](qreal from, qreal to) {
            return QRect(QPoint(int(from * dpr), 0), QPoint(int(to * dpr) - 1, withLine.height() - 1));
        };
        // The leading glyph lies just inside the left padding and the trailing one is mirrored
        // from the right edge; the text lies between them, one icon gap in from each.
        const int icon = underlined.iconSize, width = int(withLine.width() / dpr);
        const QRect leading = columns(underlined.paddingH, underlined.paddingH + icon);
        const QRect trailing = columns(width - underlined.paddingH - icon, width - underlined.paddingH);
        const QRect text = columns(underlined.paddingH + icon + underlined.iconGap,
                                   width - underlined.paddingH - icon - underlined.iconGap);
        // Glyph columns must match exactly with and without the underline, while the text columns
        // must differ.
        QCOMPARE(withLine.copy(leading), without.copy(leading));
        QCOMPARE(withLine.copy(trailing), without.copy(trailing));
        QVERIFY(withLine.copy(text) != without.copy(text));
    }

    void setStyleChangesSizeAndLook() {
        auto *button = new StyledButton(testStyle(), QStringLiteral("确定"));
        screenshot::Shot shot = screenshot::render(button, Brightness::light, 300);
        ShotHost host(shot.host);
        ButtonStyle taller = testStyle();
        taller.height = 52;
        taller.looks = [](Brightness) {
            ButtonLooks looks;
            looks.normal = {AppColors::amber(), Qt::transparent, AppColors::textPrimary(Brightness::light), {}};
            return looks;
        };
        // The size hint takes the new height at once; the widget's actual height follows once the
        // layout runs, hence QTRY.
        button->setStyle(taller);
        QCOMPARE(button->sizeHint().height(), 52);
        QTRY_COMPARE(button->height(), 52);
        const QImage image = button->grab().toImage();
        QVERIFY(near(image.pixelColor(6, image.height() / 2), AppColors::amber(), 2));
    }
};

MIREL_TEST_MAIN(TestStyledButton)
#include "tst_styled_button.moc"
