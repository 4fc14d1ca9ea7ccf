// Renders the navigation sidebar (expanded, collapsed, with its user menu open) and the history
// page (narrow and wide) in both themes and saves the pictures (see screenshot.h for the folder),
// so a person can look at them; checks the drawn colours where the look carries a state.
#include "data/models/user_info.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/history_palette.h"
#include "features/history/history_card_list.h"
#include "features/history/history_list_model.h"
#include "features/history/left_sidebar.h"
#include "features/history/mobile_history_page.h"
#include "features/history/sidebar_history_list.h"
#include "features/history/sidebar_user_menu.h"
#include "history_fixture.h"
#include "screenshot.h"
#include "test_main.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QtTest>

using namespace historyfixture;

namespace {

// The signed-in user shown on the sidebar's user button; only the id, username and nickname are
// set, and every other field keeps UserInfo's defaults.
UserInfo user() {
    UserInfo info;
    info.userId = QStringLiteral("u1");
    info.username = QStringLiteral("lilei");
    info.nickname = QStringLiteral("李雷");
    return info;
}

// The sidebar beside an empty page, as the desktop frame places it.
struct SidebarShot {
    // Top-level widget with no parent, 720 pixels high, that the caller renders and later deletes.
    QWidget *frame;
    // The sidebar inside frame, kept so a case can reach its history list and user button
    // directly.
    LeftSidebar *sidebar;
};

// Lays the sidebar on the left of a zero-margin row, with a stretch taking the rest of the width.
// The fixed clock makes the rows' times come out the same on every run. The recorder's lambdas
// capture it by pointer, so it must outlive the frame or the sidebar's signals would write into a
// dead recorder.
SidebarShot sidebarFrame(HistoryListModel *model, Recorder &recorder, bool collapsed) {
    auto *frame = new QWidget();
    frame->setFixedHeight(720);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto *sidebar = new LeftSidebar(frame);
    recorder.listen(sidebar);
    sidebar->historyList()->setClock(&now);
    sidebar->setHistoryModel(model);
    sidebar->setHistoryStatus({.hasMore = false, .isLoading = false});
    sidebar->setSidebarProps({.currentPage = PageKey::chat, .userInfo = user(), .collapsed = collapsed});
    row->addWidget(sidebar);
    row->addStretch(1);
    return {frame, sidebar};
}

}  // namespace

// Each case draws the history views and saves the pictures. sidebarExpanded also checks that both
// images were made, sidebarHoverAndRename checks a drawn colour, and historyPageEmptyAndSheet
// checks the empty state.
class TestHistoryGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new model for each case: the six sample rows with t2 selected, so every case starts from
    // the same rows and selection.
    void init() {
        model_ = std::make_unique<HistoryListModel>();
        model_->setRows(sampleRows());
        model_->setSelected(QStringLiteral("t2"));
    }

    void sidebarExpanded() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        LeftSidebar *shown = nullptr;
        const auto make = [&]() -> QWidget * {
            SidebarShot shot = sidebarFrame(model_.get(), recorder, false);
            shown = shot.sidebar;
            return shot.frame;
        };
        // make builds a new frame each time it is called, so each theme gets its own sidebar; both
        // returned images must be non-null.
        const auto [light, dark] = screenshot::renderBoth(make, QStringLiteral("sidebar_expanded"), 640, 768);
        QVERIFY(!light.isNull() && !dark.isNull());
    }

    // The pointer over a row shows its buttons; a rename form in another row.
    void sidebarHoverAndRename() {
        // One recorder serves both themes' frames; nothing here reads its calls.
        Recorder recorder;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            screenshot::applyTheme(brightness);
            SidebarShot shot = sidebarFrame(model_.get(), recorder, false);
            auto shown = screenshot::render(shot.frame, brightness, 640, 768);
            SidebarHistoryList *list = shot.sidebar->historyList();
            // A rename form on one row while the pointer hovers a different row, so both states
            // land in the same picture.
            list->startRename(list->rowIndex(3));
            // The move is sent straight to the viewport, so the second theme's window also gets
            // its hover.
            hoverAt(list->viewport(), list->rowRect(2).center());
            // Lets the hover and the rename form repaint before the grab.
            QApplication::processEvents();
            const QString name = brightness == Brightness::dark ? QStringLiteral("sidebar_hover_rename_dark")
                                                                : QStringLiteral("sidebar_hover_rename_light");
            screenshot::save(shown.host->grab().toImage(), name);
            // The hovered row lies on the soft primary fill.
            const QRect hovered = list->rowRect(2);
            // Probe 4 pixels below the hovered row's top at its centre, mapped into the host's
            // coordinates because the grabbed image is the host's.
            const QPoint probe = list->viewport()->mapTo(shown.host, QPoint(hovered.center().x(), hovered.top() + 4));
            // Expected colour is the soft primary fill blended over the sidebar's own fill,
            // compared with a tolerance of 8.
            QVERIFY(screenshot::near(shown.host->grab().toImage().pixelColor(probe),
                                     screenshot::blend(AppColors::primarySoftFill(brightness),
                                                       HistoryPalette::SidebarStyle::of(brightness).fill),
                                     8));
            // Ends this theme's window before the next theme builds its own.
            delete shown.host;
        }
    }

    void sidebarCollapsed() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        // Same builder as the expanded case, with collapsed set to true.
        const auto make = [&]() -> QWidget * { return sidebarFrame(model_.get(), recorder, true).frame; };
        screenshot::renderBoth(make, QStringLiteral("sidebar_collapsed"), 640, 768);
    }

    void sidebarUserMenu() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            screenshot::applyTheme(brightness);
            SidebarShot shot = sidebarFrame(model_.get(), recorder, false);
            auto shown = screenshot::render(shot.frame, brightness, 640, 768);
            // The menu is opened and events are processed so it is shown before the grab; the
            // check only proves that a menu exists.
            shot.sidebar->userButton()->openMenu();
            QApplication::processEvents();
            QVERIFY(shot.sidebar->userButton()->menu());
            screenshot::save(shown.host->grab().toImage(), brightness == Brightness::dark
                                                               ? QStringLiteral("sidebar_user_menu_dark")
                                                               : QStringLiteral("sidebar_user_menu_light"));
            delete shown.host;
        }
    }

    // 420 pixels wide, with no further pages and nothing loading.
    void historyPageNarrow() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        const auto make = [&]() -> QWidget * {
            auto *page = new MobileHistoryPage();
            recorder.listen(page);
            page->cardList()->setClock(&now);
            page->setHistoryModel(model_.get());
            page->setHistoryStatus({.hasMore = false, .isLoading = false});
            page->setFixedHeight(700);
            return page;
        };
        screenshot::renderBoth(make, QStringLiteral("history_page_narrow"), 420, 748);
    }

    void historyPageWide() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        const auto make = [&]() -> QWidget * {
            auto *page = new MobileHistoryPage();
            recorder.listen(page);
            page->cardList()->setClock(&now);
            page->setHistoryModel(model_.get());
            // Unlike the narrow case, the status says more pages exist and one is loading, drawn
            // at 1100 pixels wide.
            page->setHistoryStatus({.hasMore = true, .isLoading = true});
            page->setFixedHeight(640);
            return page;
        };
        screenshot::renderBoth(make, QStringLiteral("history_page_wide"), 1100, 688);
    }

    void historyPageEmptyAndSheet() {
        MIREL_PICTURES_ONLY();
        Recorder recorder;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            screenshot::applyTheme(brightness);
            // A model with no rows, local to each theme's pass.
            HistoryListModel empty;
            auto *page = new MobileHistoryPage();
            recorder.listen(page);
            page->setHistoryModel(&empty);
            page->setFixedHeight(640);
            auto shown = screenshot::render(page, brightness, 420, 688);
            // With no rows set, the page must report its empty state.
            QVERIFY(page->showsEmptyState());
            const QString suffix = brightness == Brightness::dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            screenshot::save(shown.host->grab().toImage(), QStringLiteral("history_page_empty") + suffix);
            // The same page is switched to the sample rows while the empty model still exists,
            // then row 0's action sheet is opened for the second picture.
            page->setHistoryModel(model_.get());
            page->cardList()->setClock(&now);
            QApplication::processEvents();
            page->openActions(page->cardList()->rowIndex(0));
            QApplication::processEvents();
            screenshot::save(shown.host->grab().toImage(), QStringLiteral("history_page_sheet") + suffix);
            delete shown.host;
        }
    }

private:
    // Replaced in every init; the pages are given raw pointers to it and live only within one
    // case.
    std::unique_ptr<HistoryListModel> model_;
};

MIREL_TEST_MAIN(TestHistoryGallery)
#include "tst_history_gallery.moc"
