#include "platform/dataset/record_access.h"

namespace costrel::dataset {

FieldList::FieldList(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {}

int FieldList::indexOf(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace costrel::dataset
