#include "platform/dataset/record_access.h"

namespace costrel::dataset {

FieldList::FieldList(std::vector<FieldInfo> fields) : fields_(std::move(fields))
{
    for (const FieldInfo& field : fields_)
        spelt_.push_back(firstNamed(field.name));
}

int FieldList::indexOf(const QString& name) const
{
    // A name as the table spells it (as most callers give it) is found by the cheaper exact comparison.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name)
            return spelt_[i];
    return firstNamed(name);
}

int FieldList::firstNamed(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace costrel::dataset
