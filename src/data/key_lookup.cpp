#include "data/key_lookup.h"
#include "platform/widgets/failure_guard.h"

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

const dataset::TableComponent* KeyLookup::find(std::int64_t id)
{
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

} // namespace costrel::data
