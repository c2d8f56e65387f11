#include "data/key_lookup.h"
#include "platform/widgets/failure_guard.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace costrel::data {

KeyLookup::KeyLookup(dataset::TableComponent& model, QString keyField)
    : model_(model), keyField_(std::move(keyField)), cursor_(model.name() + QStringLiteral("Lookup"))
{
    modelState_ =
        QObject::connect(&model_, &dataset::TableComponent::stateChanged, &cursor_, widgets::guarded([this] {
            if (!model_.isOpen())
                cursor_.close();
        }));
}

KeyLookup::~KeyLookup()
{
    QObject::disconnect(modelState_);
    cursor_.close();
}

const dataset::TableComponent* KeyLookup::find(std::int64_t id, QObject* retryContext,
                                               std::function<void()> retry)
{
    if (finding_) {
        const auto sameContext = [&](const auto& queued) { return queued.first == retryContext; };
        if (retry && retryContext && std::none_of(retries_.begin(), retries_.end(), sameContext))
            retries_.emplace_back(retryContext, std::move(retry));
        return nullptr;
    }
    const QScopeGuard retryAfter([this] { postRetries(); });
    const QScopedValueRollback finding(finding_, true);
    if (!model_.isOpen()) {
        cursor_.close();
        return nullptr;
    }
    if (cursor_.isOpen() &&
        (cursor_.database() != model_.database() || cursor_.tableName() != model_.tableName()))
        cursor_.close();
    if (!cursor_.isOpen()) {
        cursor_.setDatabase(model_.database());
        cursor_.setTableName(model_.tableName());
        cursor_.open();
    } else {
        cursor_.refresh();
    }
    return cursor_.locate(keyField_, id) ? &cursor_ : nullptr;
}

void KeyLookup::postRetries()
{
    for (auto& [context, retry] : std::exchange(retries_, {}))
        if (context)
            QMetaObject::invokeMethod(context, widgets::guarded(std::move(retry)), Qt::QueuedConnection);
}

} // namespace costrel::data
