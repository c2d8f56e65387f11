/*
 * Builds, for each test, a bid in the dataset tables and a company file for the bid's estimate,
 * then sends the bid and reads the estimate back. The constructor opens the bid tables and
 * rewrites the file with no items and seven sales tax codes. customer, section and other add bid
 * records whose ids come from one counter. item, group and customerInFile each read the file,
 * append one entry and write it back, so their effects add up. send opens a session and sends, and
 * estimate rereads the file, so it must come after send.
 */
#pragma once

// A bid of sections and other items, its customer, and a company file with items named after the
// bid's lines, for the estimate the bid is sent as.
#include "quickbooks_fixture.h"

#include "platform/qbsdk/session_manager.h"
#include "quickbooks/bid_figures.h"
#include "quickbooks/estimate_send.h"
#include "quickbooks/item_lists.h"
#include "quickbooks/quickbooks_session.h"

#include <QStringList>

#include <memory>
#include <ostream>

namespace costrel::quickbooks::test {

class EstimateSendFixture : public QuickBooksFixture {
protected:
    static constexpr bids::RecordId Bid = 70;

    EstimateSendFixture()
    {
        // Only these three bid tables are opened here; the helpers below add their records through
        // add().
        for (TableComponent* t : {&data.MatssumTable, &data.OtherTable2, &data.IOtherTable2})
            t->open();
        qbsdk::CompanyFile f = company();
        // Only the items are cleared, so each test creates exactly the items its lines must match;
        // customers already in the file stay.
        f.Items.clear();
        // The third field is true for TAX, G, H and S and false for NON, E and Z; line codes such
        // as Tax, Non, G and S are drawn from these.
        f.SalesTaxCodes = {{"TAX", "Tax", true}, {"NON", "Non", false}, {"E", "E", false}, {"Z", "Z", false},
                           {"G", "G", true},     {"H", "H", true},      {"S", "S", true}};
        writeCompany(f);
    }

    // The bid's customer, current in CompanyTable.
    void customer(const QString& name, const QString& listId = {}, const QString& fullName = {})
    {
        add(data.CompanyTable, [&](TableComponent& t) {
            t.setInteger("CID", ++lastId);
            t.setText("NAME", name);
            t.setText("LISTID", listId);
            t.setText("FULLNAME", fullName);
            // S3 is set exactly when a list id is given, so a record without one reads as
            // unlinked; UPDATE starts at 1 so tests can see a send raise it.
            t.setBoolean("S3", !listId.isEmpty());
            t.setNumber("UPDATE", 1);
            t.setBoolean("DELETEDX", false);
        });
    }
    // A bid section: its material and labor amounts and the taxable part of each, on Bid unless
    // another bid is given.
    void section(const QString& desc, double material, double labor, double materialTaxable,
                 double laborTaxable, bids::RecordId bid = Bid)
    {
        add(data.MatssumTable, [&](TableComponent& t) {
            t.setInteger("MATSID", ++lastId);
            t.setInteger("BIDID", bid);
            t.setText("MATSDESC", desc);
            t.setNumber("MATSSUM", material);
            t.setNumber("LABORSUM", labor);
            t.setNumber("MTAXAMT", materialTaxable);
            t.setNumber("LTAXAMT", laborTaxable);
            t.setBoolean("DELETEDX", false);
        });
    }
    // One other item; qty is its quantity on the bid and defaults to 1, the rest to zero or false.
    struct Other {
        int type = 0;
        QString desc;
        double price = 0, qty = 1;
        int etaxi = 0, otaxi = 0;
        bool opiggy = false, labor = false, untax = false;
    };
    void other(const Other& o)
    {
        // The id is taken first because both rows need it: OtherTable2 holds the item, and
        // IOtherTable2 links it to Bid with the bid's quantity.
        const bids::RecordId otherId = ++lastId;
        add(data.OtherTable2, [&](TableComponent& t) {
            t.setInteger("OTHERID", otherId);
            t.setInteger("TYPE", o.type);
            t.setText("DESC", o.desc);
            t.setNumber("PRICE", o.price);
            t.setNumber("QTY", 1);
            t.setInteger("ETAXI", o.etaxi);
            t.setInteger("OTAXI", o.otaxi);
            t.setBoolean("OPIGGY", o.opiggy);
            t.setBoolean("LABOR", o.labor);
            t.setBoolean("UNTAX", o.untax);
            t.setBoolean("DELETEDX", false);
        });
        add(data.IOtherTable2, [&](TableComponent& t) {
            t.setInteger("IOTHERID", ++lastId);
            t.setInteger("BIDID", Bid);
            t.setInteger("OTHERID", otherId);
            t.setNumber("QTY", o.qty);
            t.setBoolean("DELETEDX", false);
        });
    }

    // Items of the company file.
    QString item(qbsdk::ItemKind kind, const QString& name, std::optional<double> taxRate = std::nullopt)
    {
        qbsdk::CompanyFile f = company();
        qbsdk::ItemRet i;
        i.ortype = kind;
        i.ListID = f.NewListId();
        i.EditSequence = QStringLiteral("300");
        i.Name = name;
        i.TaxRate = taxRate;
        // Only service and non-inventory items get sales details, the name with " (QB)" and a
        // price of 9.99; a sales tax item carries just its rate.
        if (kind == qbsdk::ItemKind::Service || kind == qbsdk::ItemKind::NonInventory)
            i.ORSalesPurchase.SalesOrPurchase = qbsdk::SalesOrPurchase{name + " (QB)", 9.99, std::nullopt};
        f.Items.append(i);
        writeCompany(f);
        return *i.ListID;
    }
    // A group of the given items (ListIDs), with a description.
    QString group(const QString& name, const QStringList& members)
    {
        qbsdk::CompanyFile f = company();
        qbsdk::ItemRet g;
        g.ortype = qbsdk::ItemKind::Group;
        g.ListID = f.NewListId();
        g.EditSequence = QStringLiteral("500");
        g.Name = name;
        g.ItemDesc = name + QStringLiteral(" as QuickBooks has it");
        // Each member becomes one group line of quantity 1.
        for (const QString& m : members)
            g.Lines.append({m, 1.0});
        f.Items.append(g);
        writeCompany(f);
        return *g.ListID;
    }
    QString customerInFile(const QString& name)
    {
        qbsdk::CompanyFile f = company();
        qbsdk::CustomerRet c;
        c.ListID = f.NewListId();
        c.EditSequence = QStringLiteral("1");
        c.Name = name;
        f.Customers.append(c);
        writeCompany(f);
        return *c.ListID;
    }

    EstimateSendInput input()
    {
        EstimateSendInput in;
        in.countryCode = state.Country == 0 ? QStringLiteral("CA") : QStringLiteral("US");
        in.BidDescription = QStringLiteral("Kitchen remodel");
        in.BidNumberCaption = QStringLiteral("Bid No.");
        in.BidNumberText = QStringLiteral("1042");
        in.date = QDate(2026, 3, 9);
        return in;
    }
    // Opens a session, loads the item lists and sends the bid; the session stays open in the
    // fixture for the group steps.
    bool send(const EstimateSendInput& in)
    {
        // For Canada the host reports a Canadian installation before the session opens.
        if (state.Country == 0) {
            sdk.host.Installation.Country = QStringLiteral("CA");
            sdk.host.Installation.AcceptedVersions = {QStringLiteral("CA2.0"), QStringLiteral("CA3.0")};
        }
        // Each call replaces the earlier session and sender, so a test can send again after
        // changing its data.
        session = std::make_unique<QuickBooksSession>(link);
        if (session->open(QString()) != SessionOutcome::Open)
            return false;
        LoadQuickBooksItems(link, in.countryCode, session->manager());
        sender = std::make_unique<EstimateSend>(link, session->manager(), in);
        sender->Status = [this](const QString& text) { dialogTexts.append(text); };
        return sender->SendBidAsEstimate(ReadBidFigures(data, Bid, in.otherSortBy));
    }
    const qbsdk::EstimateRet* estimate()
    {
        // The file is kept in a member so the returned pointer stays valid until the next call; it
        // is null when no estimate was added.
        file = company();
        return file.Estimates.isEmpty() ? nullptr : &file.Estimates.last();
    }
    QStringList lineDescs(const QList<qbsdk::EstimateLineRet>& lines)
    {
        QStringList out;
        for (const auto& l : lines)
            out.append(l.Desc);
        return out;
    }

    // One counter for every id these helpers give out, so their records never share an id.
    bids::RecordId lastId = 1000;
    std::unique_ptr<QuickBooksSession> session;
    std::unique_ptr<EstimateSend> sender;
    QStringList dialogTexts;
    qbsdk::CompanyFile file;
};

} // namespace costrel::quickbooks::test
