#pragma once

// While a step has a table file to itself (pack, sort, structure upgrade, restore, emptying, an
// import), the other components and indexes of this program that hold the file let go of it, and work
// run aside that reads it is waited for (the windows paint meanwhile and ignore input), so that only
// another workstation's open can keep the step from it. They take it back when the step ends; one
// that cannot is named in one box.

#include "platform/dbf/own_opens.h"

#include <QString>

#include <memory>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::widgets {
class LongWork;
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

    // Whether work of this program run aside still held the file when the wait for it gave up.
    bool heldAside() const { return letGo_.heldAside(); }

private:
    QString path_;
    std::unique_ptr<widgets::LongWork> waiting_; // made only if work aside is waited for
    dbf::OwnOpensLetGo letGo_;
};

} // namespace costrel::data
