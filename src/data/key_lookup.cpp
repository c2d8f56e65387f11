#include "data/key_lookup.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/painting_reads_aside.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <utility>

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
        queueRetry(retryContext, std::move(retry));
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
    // Where the file cannot be read aside now (a paint, or a turn of the event loop inside another read
    // aside), a pass over a large file would read it on the window's thread: the look-up finds nothing
    // yet, the keys are read aside at a later turn of the event loop, and `retry` runs once they are.
    if (retry && retryContext && !dataset::RowReadsAside::between() &&
        !cursor_.locatesWithoutPass(keyField_)) {
        queueRetry(retryContext, std::move(retry));
        readKeysLater();
        return nullptr;
    }
    return cursor_.locate(keyField_, id) ? &cursor_ : nullptr;
}

void KeyLookup::queueRetry(QObject* context, std::function<void()> retry)
{
    const auto sameContext = [&](const auto& queued) { return queued.first == context; };
    if (retry && context && std::none_of(retries_.begin(), retries_.end(), sameContext))
        retries_.emplace_back(context, std::move(retry));
}

void KeyLookup::readKeysLater()
{
    if (std::exchange(keysReadPosted_, true))
        return;
    // A frame later: the turn of the event loop that asked may be inside another read aside.
    QTimer::singleShot(16, &cursor_, widgets::guarded([this] {
                           keysReadPosted_ = false;
                           const widgets::PaintingReadsAside readsAside;
                           if (finding_ || !dataset::RowReadsAside::between()) {
                               readKeysLater();
                               return;
                           }
                           keysWaited_ = false;
                           find(0); // reads the keys aside; the retries follow
                       }));
    keysWaited_ = true;
}

void KeyLookup::postRetries()
{
    if (keysWaited_)
        return; // posted once the keys are read
    for (auto& [context, retry] : std::exchange(retries_, {}))
        if (context)
            QMetaObject::invokeMethod(context, widgets::guarded(std::move(retry)), Qt::QueuedConnection);
}

} // namespace costrel::data
