#pragma once

// The lists of the main window's tabs whose navigator has "+": the tab, the navigator, the grid the
// new row is typed into (none: the boxes of the tab) and the table file it is written to.

#include "core/main_screen.h"

namespace costrel::test {

struct NavigatorList {
    const char* name;
    QWidget* core::TMainScreen::*page;
    const char* navigator;
    const char* grid;
    const char* file;
};

inline const NavigatorList PartsList{"parts", &core::TMainScreen::Materials, "PartsNavigator", "PartsGrid",
                                     "parts.DBF"};
inline const NavigatorList LaborItemsList{"labor_items", &core::TMainScreen::LaborRates, "LaborNavigator",
                                          "LaborItemGrid", "labor.dbf"};
inline const NavigatorList LaborRatesList{"labor_rates", &core::TMainScreen::LaborRates, "RateNavigator",
                                          "LaborRateGrid", "rates.DBF"};
inline const NavigatorList AssembliesList{"assemblies", &core::TMainScreen::Materials, "AssyNavigator1",
                                          "AssyGrid1", "assy.DBF"};
inline const NavigatorList LaborAssembliesList{"assemblies_on_labor", &core::TMainScreen::LaborRates,
                                               "AssyNavigator2", "AssyGrid2", "assy.DBF"};
inline const NavigatorList OtherItemsList{"other_items", &core::TMainScreen::BidContents, "OtherNavigator",
                                          "OtherGrid", "other.DBF"};
inline const NavigatorList BidsList{"bids", &core::TMainScreen::BidContents, "BidNavigator", "BidGrid",
                                    "bid.dbf"};
inline const NavigatorList CustomersList{"customers", &core::TMainScreen::Customers, "CustomerNavigator",
                                         nullptr, "company.dbf"};

} // namespace costrel::test
