/*
 * Holds two date and time widgets built on Qt's own controls. AppDateCalendar configures a
 * QCalendarWidget and reaches its internal children by Qt's object names. It replaces the month
 * arrows' icons with glyphs and puts the focus ring on the day view. restyle() applies the theme
 * colours when the palette changes, and markOutside() greys the days outside the date range each
 * time the shown month changes. AppTimePicker styles a QTimeEdit wholly through a style sheet,
 * then paints chevrons from the icon font into the step-button rectangles that the style computes.
 */
#include "design/widgets/app_date_calendar.h"

#include "design/theme/app_theme.h"
#include "design/tokens/app_colors.h"
#include "design/tokens/app_fonts.h"
#include "design/tokens/app_icons.h"
#include "design/tokens/control_palette.h"
#include "design/widgets/focus_ring.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionSpinBox>
#include <QTextCharFormat>
#include <QToolButton>

namespace {
// Produces the same rgba() format, with a 0–255 alpha, as WidgetPalette::styleSheetColor.
QString calendarCss(const QColor &c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

AppDateCalendar::AppDateCalendar(QDate first, QDate last, QDate initial, QWidget *parent) : QCalendarWidget(parent) {
    // Sets the locale that QCalendarWidget uses for its month and weekday names.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Monday);
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setDateRange(first, last);
    setSelectedDate(initial);
    setMinimumHeight(kMinHeight);
    // The month arrows in the icon font, not the platform's pictures.
    for (const auto &[name, glyph] :
         {std::pair{"qt_calendar_prevmonth", char16_t(0xe5cb)}, std::pair{"qt_calendar_nextmonth", char16_t(0xe5cc)}}) {
        // The buttons are found by Qt's internal object names. If a name is not found, that arrow
        // keeps its default look.
        if (auto *button = findChild<QToolButton *>(QLatin1String(name))) {
            button->setIcon(QIcon());
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setFont(AppFonts::icons(kArrowSize));
            button->setText(QString(QChar(glyph)));
        }
    }
    // Date formats belong to single dates, so the out-of-range marks are renewed for each month
    // that is shown.
    connect(this, &QCalendarWidget::currentPageChanged, this, &AppDateCalendar::markOutside);
    // The ring is installed on the internal day view, because that view, not the calendar, holds
    // the keyboard focus.
    if (QWidget *days = findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview")))
        FocusRing::install(days);
    restyle();
}

// The base class paints the cell first. Only the selected date then gets a square ring (radius 0)
// over its cell, and only while the day view shows a ring.
void AppDateCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != selectedDate()) return;
    const QWidget *days = findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    if (FocusRing::shows(days)) FocusRing::paint(*painter, QRectF(rect), 0, days);
}

void AppDateCalendar::changeEvent(QEvent *event) {
    // The base class handles the event first. A palette change, as on a theme switch, then
    // reapplies all the theme-dependent colours.
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void AppDateCalendar::restyle() {
    const AppTheme &theme = AppTheme::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, theme.primary);
    pal.setColor(QPalette::HighlightedText, theme.onPrimary);
    // Set colours only where they differ, so this change does not call for another.
    if (pal != palette()) setPalette(pal);
    QTextCharFormat weekend;
    weekend.setForeground(AppColors::textSecondary(this));
    // Weekday formats are separate from date formats, so the clearing in markOutside leaves these
    // weekend colours in place.
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    // The arrows take onPrimary, the text colour paired with the primary that was just put in
    // Highlight, on a transparent background.
    for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(name)))
            button->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; }")
                                      .arg(calendarCss(theme.onPrimary)));
    }
    // The month button opens its menu at once; the style would draw its menu arrow over the month's
    // name, which has no room kept for it.
    if (auto *month = findChild<QToolButton *>(QLatin1String("qt_calendar_monthbutton"))) {
        const QString sheet = QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");
        // Setting a sheet re-polishes the button, so it is set only when it differs.
        if (month->styleSheet() != sheet) month->setStyleSheet(sheet);
    }
    // The quaternary colour depends on the theme, so the marks for the current page are redone.
    markOutside(yearShown(), monthShown());
}

// QDate() clears every date format. The loop then spans from 7 days before the 1st to 14 days
// after the month ends, covering the leading and trailing days the grid shows. For March 2024, d
// runs from 23 February to 14 April, and only days below minimumDate or above maximumDate get the
// faint colour.
void AppDateCalendar::markOutside(int year, int month) {
    setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat outside;
    outside.setForeground(AppColors::textQuaternary(this));
    const QDate first(year, month, 1);
    for (QDate d = first.addDays(-7); d < first.addMonths(1).addDays(14); d = d.addDays(1)) {
        if (d < minimumDate() || d > maximumDate()) setDateTextFormat(d, outside);
    }
}

AppTimePicker::AppTimePicker(QTime initial, QWidget *parent) : QTimeEdit(initial, parent) {
    setDisplayFormat(QStringLiteral("HH:mm"));
    setFont(AppFonts::number(AppFonts::Size::title, AppFonts::kMedium));
    setAlignment(Qt::AlignCenter);
    // A fixed minimum height, independent of the font's natural height.
    setMinimumHeight(kMinHeight);
    setWrapping(true);  // 23 → 00 and 59 → 00, as a clock turns
    restyle();
}

void AppTimePicker::changeEvent(QEvent *event) {
    QTimeEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Each chained arg() fills the lowest placeholders still left: %1 to %3 are fill, text and
// divider, %4 is the radius, %5 and %6 are primary and hover, %7 is kStepWidth and %8 is 8. The
// right padding thus equals the step buttons' width, so the text does not run under them.
void AppTimePicker::restyle() {
    const AppTheme &theme = AppTheme::of(this);
    // A styled spin box draws its step buttons from the sheet alone: they get their place and
    // hover fill here, and their chevrons are painted over them (paintEvent).
    const QString sheet =
        QStringLiteral(
            "QTimeEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
            " padding: 0px %7px 0px %8px; }"
            " QTimeEdit:focus { border: 1.5px solid %5; }"
            " QTimeEdit::up-button, QTimeEdit::down-button { subcontrol-origin: border; width: %7px;"
            " border: none; background: transparent; }"
            " QTimeEdit::up-button { subcontrol-position: top right; border-top-right-radius: %4px; }"
            " QTimeEdit::down-button { subcontrol-position: bottom right; border-bottom-right-radius: %4px; }"
            " QTimeEdit::up-button:hover, QTimeEdit::down-button:hover { background: %6; }"
            " QTimeEdit::up-arrow, QTimeEdit::down-arrow { image: none; width: 0px; height: 0px; }")
            .arg(calendarCss(theme.inputFill), calendarCss(theme.textMain), calendarCss(theme.divider))
            .arg(AppTheme::inputRadius)
            .arg(calendarCss(theme.primary), calendarCss(AppColors::surfaceHover(this)))
            .arg(kStepWidth)
            .arg(8);
    // Set only when it differs, because setting a sheet re-polishes the widget.
    if (styleSheet() != sheet) setStyleSheet(sheet);
}

// Asks the widget's current style, which is the style-sheet style, so the rectangles match where
// the sheet placed the buttons.
QRect AppTimePicker::stepRect(bool up) const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
                                   this);
}

void AppTimePicker::paintEvent(QPaintEvent *event) {
    // The base class paints first, with its arrows blanked by the sheet. The chevrons are then
    // drawn on top, in a colour that follows the enabled state.
    QTimeEdit::paintEvent(event);
    const auto style = ControlPalette::TimePickerStyle::of(AppTheme::brightnessOf(this));
    QPainter p(this);
    p.setFont(AppFonts::icons(style.arrowSize));
    p.setPen(isEnabled() ? style.arrow : style.disabledArrow);
    p.drawText(stepRect(true), Qt::AlignCenter, AppIcons::named(AppIcons::kExpandLess));
    p.drawText(stepRect(false), Qt::AlignCenter, AppIcons::named(AppIcons::kExpandMore));
}
