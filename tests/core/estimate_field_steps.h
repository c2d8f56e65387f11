#pragma once

#include "core/main_screen.h"
#include "data/estimate_data.h"
#include "setup/setup_services.h"

#include <QApplication>

#include <functional>

namespace costrel::test {

// Writes the estimate field definitions under their built-in names, each slot (1 to 15) in use as
// `inUse` says from the slot and its built-in choice, and applies them as the setup dialog's save does.
inline void DefineEstimateFields(core::TMainScreen& screen, data::TEstimateData& data,
                                 const std::function<bool(int slot, bool builtInUse)>& inUse)
{
    dataset::TableComponent& fields = data.FieldsTable;
    if (!fields.isOpen())
        fields.open();
    // A fresh database may already hold the record of the definitions; it is the first one that counts.
    if (fields.isEmpty()) {
        fields.append();
    } else {
        fields.first();
        fields.edit();
    }
    for (int slot = 1; slot <= 15; ++slot) {
        const auto& builtIn = setup::SetupServices::DefaultEstimateFields()[static_cast<size_t>(slot - 1)];
        fields.setText(QStringLiteral("F%1NAME").arg(slot), QString::fromLatin1(builtIn.name));
        fields.setBoolean(QStringLiteral("F%1TYPE").arg(slot), inUse(slot, builtIn.inUse));
    }
    fields.post();
    screen.Hooks.ApplyEstimateFields();
    QApplication::processEvents();
}

} // namespace costrel::test
