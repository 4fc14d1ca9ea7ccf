// Renders every shared component in both themes and saves the pictures (see screenshot.h for the
// folder), so a person can look at them; checks only that the glyphs and Chinese text drew.
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/button_styles.h"
#include "design/widgets/app_button.h"
#include "design/widgets/app_input.h"
#include "design/widgets/app_num_text.h"
#include "design/widgets/app_risk_footer.h"
#include "design/widgets/app_segmented.h"
#include "design/widgets/app_surface.h"
#include "design/widgets/base_dialog.h"
#include "design/widgets/brand_logo.h"
#include "design/widgets/styled_text.h"
#include "design/widgets/toast.h"
#include "screenshot.h"
#include "test_env.h"
#include "test_main.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Paints a fixed diagonal gradient from top-left to bottom-right. The gradient does not follow the
// theme, so the logo drawn for dark backgrounds is seen on dark ground in both pictures.
class DarkPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x0F172A));
        g.setColorAt(1, QColor(0x1D4ED8));
        p.fillRect(rect(), g);
    }
};

// Makes a semibold caption-size label in the tertiary text token. It heads each section of the
// components page.
QWidget *caption(const QString &text) {
    auto *t = new StyledText(text, AppFonts::ui(AppFonts::Size::caption, AppFonts::kSemiBold),
                             tokenOf(AppColors::textTertiary));
    return t;
}

// Stacks the sections in a two-column grid, with each caption spanning both columns. The row
// counter advances only after a row's last widget is placed, so two widgets added before the
// increment share one row.
QWidget *componentsGallery() {
    auto *page = new QWidget();
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(32);
    grid->setVerticalSpacing(20);
    int row = 0;

    grid->addWidget(caption(QStringLiteral("AppButton：可用 / 带图标 / 不可用 / 加载中")), row++, 0, 1, 2);
    auto *buttons = new QWidget();
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(16);
    bl->addWidget(new AppButton(QStringLiteral("登录"), [] {}));
    auto *withIcon = new AppButton(QStringLiteral("去充值"), [] {});
    withIcon->setIconGlyph(AppIcons::glyph(59018));
    bl->addWidget(withIcon);
    // This button has no click callback. It fills the 不可用 slot of the caption above, between the
    // icon button and the loading one.
    bl->addWidget(new AppButton(QStringLiteral("提交")));
    auto *loading = new AppButton(QStringLiteral("加载"), [] {});
    loading->setLoading(true);
    bl->addWidget(loading);
    grid->addWidget(buttons, row++, 0, 1, 2);

    grid->addWidget(caption(QStringLiteral("AppSegmented")), row++, 0, 1, 2);
    // The first segmented control goes in column 0 without advancing row. The second one takes
    // column 1 of the same row and then advances it. Its initial value is 2, so its third segment
    // starts selected.
    grid->addWidget(
        new AppSegmented<int>({{0, QStringLiteral("密码登录")}, {1, QStringLiteral("微信登录")}}, 0, [](int) {}), row,
        0);
    grid->addWidget(
        new AppSegmented<int>({{0, QStringLiteral("速答")}, {1, QStringLiteral("深度")}, {2, QStringLiteral("智能体")}},
                              2, [](int) {}),
        row++, 1);

    grid->addWidget(caption(QStringLiteral("AppInput：普通 / 密码（带尾部视图）")), row++, 0, 1, 2);
    auto *account = new AppInput(QStringLiteral("账号"), QStringLiteral("请输入手机号或邮箱"));
    grid->addWidget(account, row, 0);
    // The eye button becomes the password input's trailing view. It is sized by the given
    // SizeLimits, and a preset text shows the masked state.
    auto *eye = new StyledButton(
        ButtonStyles::glyph(AppIcons::glyph(57888), 20, ButtonStyles::toneOf(AppColors::textTertiary)));
    auto *password = new AppInput(QStringLiteral("密码"), QStringLiteral("请输入密码"), true, eye,
                                  AppInput::SizeLimits{QSize(20, 20), QSize(24, 24)});
    password->setText(QStringLiteral("secret12"));
    grid->addWidget(password, row++, 1);

    grid->addWidget(caption(QStringLiteral("AppCard / AppSurface / AppNumText")), row++, 0, 1, 2);
    auto *cardBody = new QWidget();
    auto *cl = new QVBoxLayout(cardBody);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(new StyledText(QStringLiteral("可用积分"), AppFonts::ui(AppFonts::Size::body),
                                 tokenOf(AppColors::textSecondary)));
    constexpr qreal balanceFigureSize = 28;  // as the balance cards show it, above the type scale
    cl->addWidget(new AppNumText(QStringLiteral("12,345.67"), balanceFigureSize, AppFonts::kBold,
                                 fixedColor(AppColors::brandBlue())));
    // The card and the surface share one row, the card in column 0 and the surface in column 1, so
    // their frames can be compared side by side.
    grid->addWidget(new AppCard(cardBody), row, 0);
    auto *rowBody = new QWidget();
    auto *rl = new QHBoxLayout(rowBody);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new StyledText(QStringLiteral("充值 · 2026-07-26 10:24"), AppFonts::ui(AppFonts::Size::body),
                                 tokenOf(AppColors::textPrimary)));
    rl->addStretch(1);
    rl->addWidget(new AppNumText(QStringLiteral("+500.00"), AppFonts::Size::subtitle, AppFonts::kSemiBold,
                                 fixedColor(AppColors::green())));
    grid->addWidget(new AppSurface(rowBody, QMarginsF(16, 12, 16, 12)), row++, 1);

    grid->addWidget(caption(QStringLiteral("BrandLogo：登录 / 欢迎 / 关于 / 紧凑；BrandMark")), row++, 0, 1, 2);
    auto *logos = new QWidget();
    auto *ll = new QHBoxLayout(logos);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(32);
    // Three light-background logo sizes and the compact mark sit in one row. A stretch keeps them
    // packed to the left.
    ll->addWidget(new BrandLogo({.size = 52, .nameFontSize = 20, .sloganFontSize = 11}));
    ll->addWidget(new BrandLogo({.size = 56, .nameFontSize = 22, .sloganFontSize = 12}));
    ll->addWidget(new BrandLogo({.size = 48, .nameFontSize = 18, .sloganFontSize = 10}));
    ll->addWidget(new BrandMark());
    ll->addStretch(1);
    grid->addWidget(logos, row++, 0, 1, 2);
    auto *dark = new DarkPanel();
    auto *dl = new QHBoxLayout(dark);
    dl->setContentsMargins(24, 24, 24, 24);
    dl->addWidget(new BrandLogo({.onDark = true, .size = 72, .nameFontSize = 26, .sloganFontSize = 13}));
    dl->addStretch(1);
    grid->addWidget(dark, row++, 0, 1, 2);

    grid->addWidget(caption(QStringLiteral("AppRiskFooter：带风险卡片 / 仅运营信息")), row++, 0, 1, 2);
    // One footer is built with true and one with false, matching the caption's two forms: with the
    // risk card, and operations info only.
    grid->addWidget(new AppRiskFooter(true), row, 0);
    grid->addWidget(new AppRiskFooter(false), row++, 1);

    grid->addWidget(caption(QStringLiteral("主题默认控件：按钮、文字按钮、描边按钮、标签、输入框")), row++, 0, 1, 2);
    // These are plain Qt widgets that differ only in their "variant" dynamic property. Any
    // difference between them in the pictures comes from how the current theme styles that
    // property.
    auto *std = new QWidget();
    auto *sl = new QHBoxLayout(std);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(new QPushButton(QStringLiteral("确定")));
    auto *text = new QPushButton(QStringLiteral("取消"));
    text->setProperty("variant", QStringLiteral("text"));
    sl->addWidget(text);
    auto *outlined = new QPushButton(QStringLiteral("查看详情"));
    outlined->setProperty("variant", QStringLiteral("outlined"));
    sl->addWidget(outlined);
    auto *chip = new QPushButton(QStringLiteral("贵州茅台"));
    chip->setProperty("variant", QStringLiteral("chip"));
    sl->addWidget(chip);
    auto *edit = new QLineEdit();
    edit->setPlaceholderText(QStringLiteral("搜索股票代码或名称"));
    sl->addWidget(edit, 1);
    grid->addWidget(std, row++, 0, 1, 2);
    return page;
}

// Places a 520 by 680 BaseDialog on a fixed 1100 by 760 stage and sizes it to cover the whole
// stage. The dialog frame is then drawn over the stage's full area.
QWidget *dialogGallery() {
    auto *stage = new QWidget();
    stage->setFixedSize(1100, 760);
    auto *bodyText = new StyledText(QStringLiteral("这里是对话框的内容区域，设置、MCP 管理和关于页面都使用这个框架。"),
                                    AppFonts::ui(AppFonts::Size::body), tokenOf(AppColors::textSecondary));
    bodyText->setWrap(true);
    auto *body = new QWidget();
    auto *l = new QVBoxLayout(body);
    l->setContentsMargins(20, 20, 20, 20);
    l->addWidget(bodyText);
    l->addWidget(new AppRiskFooter(true));
    l->addStretch(1);
    auto *dialog = new BaseDialog({.title = QStringLiteral("关于"),
                                   .iconGlyph = AppIcons::named(AppIcons::kInfo),
                                   .onClose = [] {},
                                   .body = body,
                                   .width = 520,
                                   .height = 680},
                                  stage);
    dialog->setGeometry(stage->rect());
    return stage;
}

// Returns the provider rather than the shell, so the rendered picture is the 900 by 360 toast area
// with the three toasts shown.
QWidget *toastGallery() {
    auto *shell = new QWidget();
    auto *l = new QVBoxLayout(shell);
    l->addWidget(new StyledText(QStringLiteral("主页内容"), AppFonts::ui(AppFonts::Size::title, AppFonts::kSemiBold),
                                tokenOf(AppColors::textPrimary)));
    l->addStretch(1);
    auto *provider = new ToastProvider(shell);
    provider->setFixedSize(900, 360);
    // Clears the notifier first. The notifier is shared through instance(), so toasts from an
    // earlier render would otherwise appear here as well.
    ToastNotifier::instance().resetForTests();
    ToastNotifier::instance().show(QStringLiteral("已删除"), ToastType::success);
    ToastNotifier::instance().show(QStringLiteral("重命名失败：网络连接超时，请稍后重试"), ToastType::error);
    ToastNotifier::instance().show(QStringLiteral("已置顶"), ToastType::info);
    return provider;
}

QWidget *iconGallery() {
    auto *page = new QWidget();
    auto *grid = new QGridLayout(page);
    int i = 0;
    // Places each table entry in a three-column grid at (i/3, i%3); for example, the seventh
    // entry, i = 6, lands at row 2, column 0. Each cell shows the regular glyph in secondary text,
    // the filled glyph in brand blue, and the code point with its meaning.
    for (const AppIcons::Entry &e : AppIcons::table()) {
        auto *cell = new QWidget();
        auto *cl = new QHBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(new IconView(AppIcons::glyph(e.codePoint), 20, tokenOf(AppColors::textSecondary)));
        cl->addWidget(new IconView(AppIcons::glyph(e.codePoint, true), 20, fixedColor(AppColors::brandBlue())));
        cl->addWidget(new StyledText(QString::number(e.codePoint) + QLatin1Char(' ') + QString::fromUtf8(e.meaning),
                                     AppFonts::ui(AppFonts::Size::tiny), tokenOf(AppColors::textTertiary)));
        grid->addWidget(cell, i / 3, i % 3);
        ++i;
    }
    return page;
}

}  // namespace

class TestGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Toasts live for an hour during the tests, so all three are still on screen when their
    // picture is taken.
    void initTestCase() { ToastNotifier::setLifetimeForTests(std::chrono::hours(1)); }

    void components() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        const auto [light, dark] =
            screenshot::renderBoth(componentsGallery, QStringLiteral("gallery_components"), 1280);
        QVERIFY(!light.isNull() && !dark.isNull());
        // The two pictures must differ, which shows the theme switch changed the rendering.
        QVERIFY(light != dark);
    }

    void dialog() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        const auto [light, dark] = screenshot::renderBoth(dialogGallery, QStringLiteral("gallery_dialog"), 1148);
        QVERIFY(!light.isNull() && !dark.isNull());
    }

    void toasts() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        const auto [light, dark] = screenshot::renderBoth(toastGallery, QStringLiteral("gallery_toasts"), 948);
        // Only the light picture is checked here. The notifier is reset afterwards so these toasts
        // do not carry into later tests.
        QVERIFY(!light.isNull());
        ToastNotifier::instance().resetForTests();
    }

    void icons() {
        MIREL_PICTURES_ONLY();
        testenv::TestEnv env(false);
        const auto [light, dark] = screenshot::renderBoth(iconGallery, QStringLiteral("gallery_icons"), 1280);
        QVERIFY(!light.isNull());
    }

    // Every glyph of the table and the Chinese texts exist in the fonts that draw them, so
    // nothing shows as an empty box.
    void glyphsExist() {
        // Builds a raw font from the icon font at size 20. supportsCharacter then asks whether the
        // font has a glyph for a code point, so a missing one would draw as an empty box.
        const QRawFont icons = QRawFont::fromFont(AppFonts::icons(20));
        QVERIFY(icons.isValid());
        for (const AppIcons::Entry &e : AppIcons::table()) {
            // Both the regular and the filled code point of every entry must exist. The entry's
            // meaning serves as the failure message.
            QVERIFY2(icons.supportsCharacter(QChar(e.regular)), e.meaning);
            QVERIFY2(icons.supportsCharacter(QChar(e.filled)), e.meaning);
        }
        for (char16_t named : {AppIcons::kSettings, AppIcons::kExtension, AppIcons::kInfo, AppIcons::kInfoSign,
                               AppIcons::kClose, AppIcons::kCheckCircle, AppIcons::kErrorSign, AppIcons::kWarning,
                               AppIcons::kMinimize, AppIcons::kMaximize, AppIcons::kRestore}) {
            QVERIFY(icons.supportsCharacter(QChar(named)));
        }
        const QRawFont cjk = QRawFont::fromFont(AppFonts::ui(AppFonts::Size::body));
        // Checks each character of the string one by one against the body UI font.
        for (const QChar c : QStringLiteral("澜策专业投研智能体风险提示关闭")) QVERIFY(cjk.supportsCharacter(c));
    }
};

MIREL_TEST_MAIN(TestGallery)
#include "tst_gallery.moc"
