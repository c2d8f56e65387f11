#pragma once

// Records written straight into the files of the large database, as another workstation would.
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/message_box.h"

#include <functional>
#include <memory>

namespace costrel::bench {

// Answers every question with OK.
class AlwaysOk : public widgets::MessageSink {
public:
    widgets::MessageButton show(const widgets::MessageRequest&) override
    {
        return widgets::MessageButton::Ok;
    }
};

// One workplace of a benchmark program, made at first use and dropped by main while the application
// object still exists.
template <typename T> struct HeldOnce {
    static std::unique_ptr<T>& held()
    {
        static std::unique_ptr<T> place;
        return place;
    }
    static T& instance()
    {
        if (!held())
            held() = std::make_unique<T>();
        return *held();
    }
};

// Appends one record to the file of a component; fill sets its fields.
inline void appendToFile(dataset::TableComponent& component, const std::function<void(dbf::Table&)>& fill)
{
    dbf::Table& file = component.engineTable();
    file.clearBuffer();
    fill(file);
    file.append();
}

// A live estimate of the first customer, "Large job".
inline void appendLargeJob(dataset::TableComponent& estimates, int pid)
{
    appendToFile(estimates, [pid](dbf::Table& t) {
        t.setInteger("PID", pid);
        t.setInteger("CID", 1);
        t.setText("DESC", "Large job");
        t.setBoolean("DELETEDX", false);
    });
}

} // namespace costrel::bench
