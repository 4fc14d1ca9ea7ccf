#pragma once

// How a coroutine awaits a dialog's answer. A dialog may delete itself as it answers, and the
// wake-up of a coroutine awaiting a signal is a queued call whose context is the sender: awaited on
// the dialog, a deferred delete processed first drops it and the asker never resumes. So the answer
// is caught by a direct connection into an object of the asking frame, and the wake-up comes from
// there; a dialog destroyed without an answer answers `none`.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>
#include <type_traits>
#include <utility>

// The asking frame's end of an answer: it lives as long as the awaiting call, never with the dialog.
class DialogAnswerSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void arrived();
};

// The first answer `dialog` gives through `signal` (its arguments make a T), or `none` when the
// dialog is destroyed (or already gone) before it answers.
template <class T, class Dialog, class Owner, class... Args>
QCoro::Task<T> awaitDialogAnswer(Dialog *dialog, void (Owner::*signal)(Args...), T none) {
    static_assert(std::is_base_of_v<Owner, Dialog>, "the signal is the dialog's own");
    QPointer<QObject> alive(dialog);
    if (!alive) co_return none;
    DialogAnswerSignal arrival;
    std::optional<T> answer;
    QObject::connect(
        dialog, signal, &arrival,
        [&answer, &arrival](Args... values) {
            if (answer) return;
            answer.emplace(T(std::forward<Args>(values)...));
            Q_EMIT arrival.arrived();
        },
        Qt::DirectConnection);
    QObject::connect(
        dialog, &QObject::destroyed, &arrival,
        [&answer, &arrival, none] {
            if (answer) return;
            answer.emplace(none);
            Q_EMIT arrival.arrived();
        },
        Qt::DirectConnection);
    if (!answer) co_await qCoro(&arrival, &DialogAnswerSignal::arrived);
    T value = *answer;
    co_return value;
}
