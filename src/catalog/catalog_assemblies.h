#pragma once

// The assembly panels, Display groups and vendor controls of the "Parts and materials" and "Labor"
// pages: builds them into the main window's panels and binds them to the views, the assembly
// operations and the two assembly windows.

#include "catalog/assembly_operations.h"
#include "catalog/catalog_views.h"
#include "catalog/set_assy_detail.h"

#include <QObject>

#include <memory>

namespace costrel::catalog {

class TSetAssyDetail;
class TFindAssy;

class CatalogAssemblies : public QObject {
    Q_OBJECT
public:
    // root: the main window, whose catalog panels and grids already exist.
    CatalogAssemblies(data::MainState& state, data::TEstimateData& data, QWidget* root);
    ~CatalogAssemblies() override;

    CatalogViews Views;
    AssemblyOperations Operations;

    // The two windows, created once for the run by the program's form creation; the pages keep a
    // pointer and the caller owns them.
    std::unique_ptr<TSetAssyDetail> CreateLineWindow();
    std::unique_ptr<TFindAssy> CreateFindWindow();
    TSetAssyDetail* LineWindow() const { return lineWindow_; }
    TFindAssy* FindWindow() const { return findWindow_; }
    void ShowFindAssembly();

    // Looks the pages' controls up again, once the other catalog controls are built.
    void FindControls();
    // The hint of an assembly grid after a click in a column (help levels 0 to 2).
    static QString CellHint(const QString& field, int helpLevel, const QString& current);

    std::function<void(data::RecordId)> NoteAssemblyChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildAssemblyPanel(bool partsPage);
    void buildItemControls(bool partsPage);
    void placeAssemblyPanel(bool partsPage);
    void placeItemControls(bool partsPage);
    void bindLineWindow();
    LineCaptions captionsFor(LineKind kind) const;
    void assyGridCellClick(bool partsPage, int column);

    data::MainState& state_;
    data::TEstimateData& data_;
    QWidget* root_;
    TSetAssyDetail* lineWindow_ = nullptr;
    TFindAssy* findWindow_ = nullptr;
};

} // namespace costrel::catalog
