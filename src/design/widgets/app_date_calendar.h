#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QTime>
#include <QTimeEdit>

// The client's one month calendar, for every date picker: Chinese names, Monday first, no grid and
// no week numbers, the month arrows in the icon font, the chosen day in the accent blue, weekend
// days in the secondary text colour and days outside [first, last] in the quaternary one, the
// focus ring on the chosen day while the days have the keyboard. It follows theme switches.
class AppDateCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    AppDateCalendar(QDate first, QDate last, QDate initial, QWidget *parent = nullptr);

    static constexpr int kArrowSize = 20, kMinHeight = 260;

protected:
    void changeEvent(QEvent *event) override;
    // The chosen day carries the focus ring while the keyboard is on the days (the arrows move it).
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    void restyle();
    void markOutside(int year, int month);
};

// The client's one time picker: hours and minutes ("HH:mm") in the number font on the input look
// (input fill, rounded, a hairline that turns accent blue with the focus), with its step buttons at
// the right: chevrons from the icon font, one above the other, stepping the hours or the minutes
// (where the cursor is).
class AppTimePicker : public QTimeEdit {
    Q_OBJECT
public:
    explicit AppTimePicker(QTime initial, QWidget *parent = nullptr);

    static constexpr int kMinHeight = 44, kStepWidth = 30;
    // Where the step button is drawn and takes its clicks.
    QRect stepRect(bool up) const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
};
