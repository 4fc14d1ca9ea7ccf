/*
 * Fills the model list in two steps: the stored cache first, then the backend's answer. The
 * changed callback runs after each step that took effect. A chosen name is set only while none is
 * chosen, and it is the first model of whichever list arrives first.
 */
#include "features/chat/chat_model_catalogue.h"

#include "features/chat/chat_readings.h"
#include "utils/async.h"
#include "utils/coro_guard.h"
#include "utils/logger.h"

#include <QPointer>

using chat_readings::kTag;

ChatModelCatalogue::ChatModelCatalogue(std::shared_ptr<ChatBackend> backend, std::shared_ptr<ChatStore> store,
                                       std::function<void()> changed)
    : backend_(std::move(backend)), store_(std::move(store)), changed_(std::move(changed)) {}

QCoro::Task<> ChatModelCatalogue::load() {
    CoroGuard guard(this);
    // Local copies of the shared pointers keep the backend and the store alive across the
    // suspension below.
    auto store = store_;
    auto backend = backend_;
    try {
        const QList<ModelInfo> cached = store->loadModels();
        if (!cached.isEmpty()) {
            models_ = cached;
            if (!selectedName_) selectedName_ = cached.first().name;
            changed_();
        }
    } catch (const std::exception &error) {
        Logger::w(kTag, QStringLiteral("加载缓存的模型列表失败: ") + errorText(error));
    }
    try {
        // The catalogue is no thread's and no user's: it only has to be still there.
        const ModelsResponse answer = co_await guard(backend->listModels());
        models_ = answer.models;
        if (!selectedName_ && !models_.isEmpty()) selectedName_ = models_.first().name;
        // An empty answer still replaces the list, but it is not written to the store.
        if (!models_.isEmpty()) store->saveModels(models_);
        changed_();
    } catch (const std::exception &error) {
        Logger::e(kTag, QStringLiteral("加载模型失败"), errorText(error));
    }
}

void ChatModelCatalogue::reload() {
    Logger::i(kTag, QStringLiteral("收到缓存清除事件，清空模型列表并重新加载"));
    // Only the list is cleared; the chosen name stays as it was.
    models_.clear();
    changed_();
    detach(load());
}
