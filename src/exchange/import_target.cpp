#include "exchange/import_target.h"

#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"

namespace costrel::exchange {

namespace {

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

} // namespace

ImportTarget::ImportTarget(data::MainState& state, const dataset::TableComponent& component,
                           const char* keyField, const char* idField)
    : state_(state)
{
    table_.open(component.database()->folder(), component.tableName());
    idField_ = table_.field(idField);
    deletedField_ = table_.field("DELETEDX");
    keyField_ = keyField && *keyField ? table_.field(keyField) : -1;
    std::vector<int> wanted{idField_, deletedField_};
    if (keyField_ >= 0)
        wanted.push_back(keyField_);
    std::vector<dbf::FieldValue> values;
    const int count = table_.recordCount();
    ids_.reserve(static_cast<size_t>(count) * 2);
    live_.reserve(count);
    for (int recno = 1; recno <= count; ++recno) {
        table_.read(recno);
        table_.readValues(wanted, values);
        ids_.insert(values[0].integer);
        if (keyField_ < 0 || table_.isDeleted() || values[1].boolean)
            continue;
        keepFirst(live_, values[2].text, recno); // the first one found stays
    }
}

QString ImportTarget::storedKey(const QString& key) const
{
    const int width = keyField_ < 0 ? 0 : table_.fields().at(static_cast<size_t>(keyField_)).width;
    return withoutTrailingBlanks(key.left(width));
}

int ImportTarget::findLive(const QString& key) const
{
    return live_.value(storedKey(key), 0);
}

bool ImportTarget::openRow(const QString& key)
{
    const int recno = findLive(key);
    if (recno == 0) {
        openNewRow();
        table_.setText(keyField_, storedKey(key));
        return true;
    }
    table_.read(recno);
    isNew_ = false;
    currentId_ = table_.integer(idField_);
    table_.setNumber("UPDATE", stamp());
    return false;
}

void ImportTarget::openNewRow()
{
    table_.clearBuffer();
    isNew_ = true;
    currentId_ = state_.Ids.NewUniqueId(table_.recordCount(),
                                        [this](data::RecordId id) { return ids_.count(id) > 0; });
    table_.setInteger(idField_, currentId_);
    table_.setInteger("ORGID", state_.OrganizationId);
    table_.setNumber("CREATION", 0);
    table_.setNumber("UPDATE", stamp());
    table_.setBoolean(deletedField_, false);
}

double ImportTarget::stamp() const
{
    return rowStamp_ != 0 ? rowStamp_ : data::CurrentUpdateStamp(state_.NoDaylightSaving);
}

void ImportTarget::postRow()
{
    if (!isNew_) {
        table_.write();
        return;
    }
    const int recno = table_.append();
    ids_.insert(currentId_);
    if (keyField_ >= 0)
        keepFirst(live_, table_.text(keyField_), recno);
    isNew_ = false;
}

void ImportTarget::setText(const char* field, const QString& text)
{
    const int index = table_.field(field);
    table_.setText(index, text.left(table_.fields().at(static_cast<size_t>(index)).width));
}

} // namespace costrel::exchange
