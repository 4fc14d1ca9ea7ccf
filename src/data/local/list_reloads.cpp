/*
 * Keeps one shared ListReload per cache key in a static table. begin replaces the key's entry and
 * gives the page a handle to end it. wait suspends on the entry's finished signal until the page
 * ends it.
 */
#include "data/local/list_reloads.h"

#include <QCoro/QCoroSignal>
#include <QHash>

namespace {

QHash<QString, std::shared_ptr<ListReload>> &listReloadsByKey() {
    static QHash<QString, std::shared_ptr<ListReload>> reloads;
    return reloads;
}

}  // namespace

void ListReload::end(bool succeeded) {
    // Only the first end counts, so the handle destructor's end(false) after an explicit end
    // changes nothing.
    if (ended_) return;
    ended_ = true;
    succeeded_ = succeeded;
    Q_EMIT finished();
}

std::unique_ptr<ListReloadHandle> ListReloads::begin(const QString &key) {
    auto reload = std::make_shared<ListReload>();
    // insert replaces any earlier reload under the key, so wait sees only the latest begin.
    listReloadsByKey().insert(key, reload);
    return std::make_unique<ListReloadHandle>(std::move(reload));
}

QCoro::Task<std::optional<bool>> ListReloads::wait(QString key) {
    const std::shared_ptr<ListReload> reload = listReloadsByKey().value(key);
    if (!reload) co_return std::nullopt;
    // The local shared_ptr keeps the reload alive across the suspension even if forgetAll empties
    // the table.
    if (!reload->ended()) co_await qCoro(reload.get(), &ListReload::finished);
    co_return reload->succeeded();
}

void ListReloads::forgetAll() {
    listReloadsByKey().clear();
}
