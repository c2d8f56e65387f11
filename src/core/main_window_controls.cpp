/*
 * Fills a MainWindowControls from a TMainScreen by finding each control with findChild under its
 * object name. The grids and sort groups land in arrays whose slots follow the struct's Grid and
 * SortGroup enums, and any name with no matching child leaves its member nullptr, which every user
 * must check.
 */
#include "core/main_window_controls.h"

#include "core/main_screen.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTableView>

namespace costrel::core {

MainWindowControls controlsOf(TMainScreen& screen)
{
    // Looked up by name, so that the pages can be laid out by their own code in any nesting.
    MainWindowControls controls;
    controls.window = &screen;
    // Points into the screen itself, so it is valid only while that screen lives.
    controls.EstimateColumnWidths = &screen.EstimateColumnWidths;
    // The order must match the Grid enum: slot 3 gets "AssyGrid1" because AssyGrid1 is the fourth
    // enumerator.
    static const char* const gridNames[] = {"EstimateGrid", "PartsGrid",     "LaborItemGrid", "AssyGrid1",
                                            "AssyGrid2",    "LaborRateGrid", "OtherGrid",     "BidGrid"};
    // The bound 8 must stay equal to both the name count and the array size.
    for (int i = 0; i < 8; ++i)
        controls.grids[i] = screen.findChild<QTableView*>(gridNames[i]);
    static const char* const sortNames[] = {"EstimateSortBy", "PartsSortBy", "LaborSortBy", "OtherSortBy"};
    for (int i = 0; i < 4; ++i)
        controls.sortGroups[i] = screen.findChild<widgets::RadioGroup*>(sortNames[i]);
    controls.RestrictCustomer = screen.findChild<QCheckBox*>("RestrictCustomer");
    controls.LineItemsSelection = screen.findChild<widgets::RadioGroup*>("LineItemsSelection");
    controls.PutTotalsInDesc = screen.findChild<QCheckBox*>("PutTotalsInDesc");
    controls.PutEstimateSummaryInDesc = screen.findChild<QCheckBox*>("PutEstimateSummaryInDesc");
    controls.DatePicker = screen.findChild<QDateEdit*>("DatePicker");
    return controls;
}

} // namespace costrel::core
