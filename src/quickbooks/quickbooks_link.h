#pragma once

// What the QuickBooks operations share for the run: the main window's state and data, the item
// import dialog's choice (the version check reads it), the item lists of the last load, and hooks
// into the setup dialog. One object per main window, found by QuickBooksLink::of.

#include "platform/os/settings_store.h"
#include "quickbooks/item_lists.h"

#include <QObject>
#include <QString>

#include <functional>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::quickbooks {

// The item import dialog as the version check sees it.
struct ImportDialogState {
    bool DialogOpen = false;
    int ItemType = 0;
};

// What the last passed version check covered: the country and the version level it required
// (the major version, Canadian versions counted from 10).
struct QuickBooksChecked {
    int country = -1;
    int level = 0;
};

// Where the application id is kept, an eight-digit identifier ("QuickBooks application id").
inline const QString& LinkSettingsKey = os::VersionSettingsKey;
inline const QString DefaultApplicationId = QStringLiteral("20141215");
inline const QString ApplicationName = QStringLiteral("Costrel Works");

class QuickBooksLink : public QObject {
    Q_OBJECT

public:
    QuickBooksLink(data::MainState* state, data::TEstimateData* data, QObject* owner = nullptr);

    // The link of an owner (the main window), made on first use.
    static QuickBooksLink& of(QObject* owner, data::MainState* state, data::TEstimateData* data);

    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    ImportDialogState ImportDialog;
    QuickBooksItemLists ItemLists;
    QuickBooksChecked Checked;

    // Panel 0 of the setup dialog's status bar.
    std::function<void(const QString&)> SetupStatus;
    // Puts the setup dialog's "Country" radio on a country without taking it for the user's choice.
    std::function<void(int country)> ShowCountry;
    // The main window's "Refresh" (after the customer merge) and the customer views' update.
    std::function<void()> RefreshMainWindow, CustomersMerged;
    // The catalog views after an item import of a choice of "Choose item type to import".
    std::function<void(int choice)> CatalogImported;
    // Puts the parts, labor and other items sort choices on "Unsorted" before an item import.
    std::function<void()> ResetSortChoices;

    // The stored application id, or the program's own when none is stored.
    static QString ApplicationId();

    void setupStatus(const QString& text) const;
    void mainStatus(int panel, const QString& text) const;
};

} // namespace costrel::quickbooks
