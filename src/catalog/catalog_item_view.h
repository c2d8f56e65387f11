#pragma once

// The differences between the parts page and the labor page that the views' shared routines follow.
// Private to the catalog views.

#include "catalog/assembly_line.h"
#include "catalog/catalog_views.h"
#include "data/estimate_data.h"

#include <QLineEdit>

namespace costrel::catalog {

struct CatalogViews::ItemView {
    bool parts;
    data::MainPage page;
    data::RecordKind kind;
    LineKind lineKind;
    dataset::TableComponent& table;    // the grid's working component
    dataset::TableComponent& lines;    // the current assembly's lines
    dataset::TableComponent& allLines; // the whole line file
    data::RecordId& lastFiltered;
    bool& filterBusy;
    widgets::RadioGroup* selection;     // Display: All / Assembly
    widgets::RadioGroup* assySelection; // assemblies: All / Related
    widgets::RadioGroup* itemGroup;     // All / cost basis or rate / vendor
    QGroupBox* panel;
    QGroupBox* assyPanel;
    QLineEdit* vendorText;
    QWidget* grid;
    widgets::DBNavigator* navigator;
    widgets::DBNavigator* assyNavigator;
    QWidget* deleteAssy;
    QString vendorField;     // VENDOR or SUBC
    QString allCaption;      // "All part and material items"
    QString assignedCaption; // "Parts and materials assigned to "
    QString countNoun;       // " part & material items, "
    QString inAssyNoun;      // " part items in this assy"
};

} // namespace costrel::catalog
