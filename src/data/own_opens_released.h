#pragma once

// While a step has a table file to itself (pack, sort, structure upgrade, restore, emptying), the
// other components and indexes of this program that hold the file let go of it, so that only
// another workstation's open can keep the step from it. They take it back when the step ends; one
// that cannot is named in one box.

#include "platform/dbf/own_opens.h"

#include <QString>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

class OwnOpensReleased {
public:
    explicit OwnOpensReleased(const QString& tablePath);
    // The file the component has open, or would open.
    explicit OwnOpensReleased(dataset::TableComponent& table);
    ~OwnOpensReleased();
    OwnOpensReleased(const OwnOpensReleased&) = delete;
    OwnOpensReleased& operator=(const OwnOpensReleased&) = delete;

private:
    QString path_;
    dbf::OwnOpensLetGo letGo_;
};

} // namespace costrel::data
