#pragma once

// The find window: narrows the assembly list of both catalog pages to the assemblies whose
// description or code holds every word of a phrase. Modeless; closing it restores the full list.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::catalog {

class CatalogViews;

class TFindAssy : public QDialog {
    Q_OBJECT
public:
    TFindAssy(data::MainState& state, data::TEstimateData& data, CatalogViews& views, QWidget* mainWindow,
              QWidget* parent = nullptr);

    void ShowDialog();
    void FindClick();
    void ExitClick();
    void EnableFiltersClick();
    void reject() override;

    bool FindWindowOpen = false;

    QLineEdit* SearchText = nullptr;
    QCheckBox* EnableFilters = nullptr;
    QPushButton* Find = nullptr;
    QPushButton* Exit = nullptr;
    QLabel* StatusBar = nullptr;

private:
    void setItemDisplays(int item);

    data::MainState& state_;
    data::TEstimateData& data_;
    CatalogViews& views_;
    QWidget* mainWindow_;
};

} // namespace costrel::catalog
