/*
 * Gathers the catalog pages' controls from a root widget by object name into one struct of
 * pointers, each left nullptr where no matching child exists.
 */
#include "catalog/catalog_controls.h"

#include "platform/widgets/db_navigator.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace costrel::catalog {

CatalogControls CatalogControls::find(QWidget* root)
{
    CatalogControls c;
    // With no root every pointer stays nullptr, so callers get an empty set rather than a crash.
    if (!root)
        return c;
    // T is deduced from the field's pointer type, so findChild matches on type as well as name: a
    // child with the right name but another type gives nullptr. The search is recursive below
    // root.
    auto get = [root]<typename T>(T*& target, const char* name) {
        target = root->findChild<T*>(QString::fromLatin1(name));
    };
// The field name is stringized as the object name, so renaming a field without renaming its widget
// silently leaves that field nullptr.
#define COSTREL_FIND(name) get(c.name, #name)
    COSTREL_FIND(PartsSelection);
    COSTREL_FIND(LaborItemSelection);
    COSTREL_FIND(AssySelection1);
    COSTREL_FIND(AssySelection2);
    COSTREL_FIND(VendorFilterPanel1);
    COSTREL_FIND(VendorFilterPanel2);
    COSTREL_FIND(TypeSelection);
    COSTREL_FIND(VendorText1);
    COSTREL_FIND(VendorText2);
    COSTREL_FIND(ChangePartsVendor);
    COSTREL_FIND(ChangeLaborVendor);
    COSTREL_FIND(MaterialsPanel);
    COSTREL_FIND(LaborPanel);
    COSTREL_FIND(AssyPanel);
    COSTREL_FIND(AssyPanel2);
    COSTREL_FIND(AssyStatusBar1);
    COSTREL_FIND(AssyStatusBar2);
    COSTREL_FIND(AssyStatusBar3);
    COSTREL_FIND(AssyStatusBar4);
    COSTREL_FIND(PartsGrid);
    COSTREL_FIND(LaborItemGrid);
    COSTREL_FIND(AssyGrid1);
    COSTREL_FIND(AssyGrid2);
    COSTREL_FIND(PartsNavigator);
    COSTREL_FIND(LaborNavigator);
    COSTREL_FIND(AssyNavigator1);
    COSTREL_FIND(AssyNavigator2);
    COSTREL_FIND(DeletePart);
    COSTREL_FIND(DupPart);
    COSTREL_FIND(AddPartToAssy);
    COSTREL_FIND(EditPartInAssy);
    COSTREL_FIND(RemovePartFromThisAssy);
    COSTREL_FIND(PartsSortBy);
    COSTREL_FIND(ChangeCostBasis);
    COSTREL_FIND(AddAllParts);
    COSTREL_FIND(DeleteLaborItem);
    COSTREL_FIND(AddLaborToAssy);
    COSTREL_FIND(EditLaborInAssy);
    COSTREL_FIND(RemoveLaborFromAssy);
    COSTREL_FIND(LaborSortBy);
    COSTREL_FIND(SetRate);
    COSTREL_FIND(AddAllLabor);
    COSTREL_FIND(DeleteAssy1);
    COSTREL_FIND(DeleteAssy2);
#undef COSTREL_FIND
    return c;
}

} // namespace costrel::catalog
