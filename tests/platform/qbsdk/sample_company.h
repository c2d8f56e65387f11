#pragma once

// A small simulated company file and a simulated accounting program installed for one test.

#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/sdk_host.h"

namespace costrel::test {

// Customers Smith (with the job Smith:Kitchen), Acme and the inactive Old; a service item, an
// inventory part, a sales tax item, a group of the two and two tax codes.
inline qbsdk::CompanyFile SampleCompany()
{
    using namespace qbsdk;
    CompanyFile f;
    f.CompanyName = QStringLiteral("Sample Building Co");
    auto customer = [&f](const QString& name, bool active = true) -> CustomerRet& {
        CustomerRet c;
        c.ListID = f.NewListId();
        c.EditSequence = QStringLiteral("100");
        c.Name = name;
        c.IsActive = active;
        f.Customers.append(c);
        return f.Customers.last();
    };
    CustomerRet& smith = customer(QStringLiteral("Smith"));
    smith.Contact = QStringLiteral("Jo Smith");
    smith.Phone = QStringLiteral("555-0100");
    smith.Email = QStringLiteral("jo@smith.test");
    smith.BillAddress =
        Address{QStringLiteral("Jo Smith"),    QStringLiteral("1 Main St"), QStringLiteral("Suite 2"),
                QStringLiteral("Springfield"), QStringLiteral("IL"),        QStringLiteral("ON"),
                QStringLiteral("62701"),       QStringLiteral("USA")};
    smith.ShipAddress = Address{QString(),
                                QStringLiteral("9 Yard Rd"),
                                QString(),
                                QStringLiteral("Shelbyville"),
                                QStringLiteral("IN"),
                                QStringLiteral("QC"),
                                QStringLiteral("46176"),
                                QString()};
    const QString smithId = *smith.ListID;
    CustomerRet& kitchen = customer(QStringLiteral("Kitchen"));
    kitchen.ParentListID = smithId;
    customer(QStringLiteral("Acme"));
    customer(QStringLiteral("Old"), false);

    auto item = [&f](ItemKind kind, const QString& name) -> ItemRet& {
        ItemRet i;
        i.ortype = kind;
        i.ListID = f.NewListId();
        i.EditSequence = QStringLiteral("200");
        i.Name = name;
        f.Items.append(i);
        return f.Items.last();
    };
    ItemRet& labor = item(ItemKind::Service, QStringLiteral("Electrician"));
    labor.ORSalesPurchase.SalesOrPurchase =
        SalesOrPurchase{QStringLiteral("Electrical work"), 45.0, std::nullopt};
    // Ids kept before further items move the list.
    const std::optional<QString> laborId = labor.ListID;
    ItemRet& part = item(ItemKind::Inventory, QStringLiteral("Wire 12/2"));
    part.PurchaseDesc = QStringLiteral("Wire 12/2 per foot");
    part.PurchaseCost = 0.35;
    part.SalesPrice = 0.6;
    const std::optional<QString> partId = part.ListID;
    ItemRet& tax = item(ItemKind::SalesTax, QStringLiteral("State tax"));
    tax.TaxRate = 8.25;
    ItemRet& group = item(ItemKind::Group, QStringLiteral("Rough-in"));
    group.ItemDesc = QStringLiteral("Rough-in wiring");
    group.Lines = {{laborId, 2.0}, {partId, 100.0}};
    f.SalesTaxCodes = {{QStringLiteral("TAX"), QStringLiteral("Tax"), true},
                       {QStringLiteral("NON"), QStringLiteral("Non"), false}};
    return f;
}

// Installs a simulated program for the test's life: running, US, versions 1.0 to 3.0, with the
// given company file open.
class ScopedSdkHost {
public:
    explicit ScopedSdkHost(const QString& openCompanyFile = {})
    {
        host.Installation.OpenCompanyFile = openCompanyFile;
        qbsdk::SdkHost::install(&host);
    }
    ~ScopedSdkHost() { qbsdk::SdkHost::install(nullptr); }
    ScopedSdkHost(const ScopedSdkHost&) = delete;
    ScopedSdkHost& operator=(const ScopedSdkHost&) = delete;

    qbsdk::SdkHost host;
};

} // namespace costrel::test
