/*
 * Sets up each QuickBooks test: a fresh parameters database, the tables the link reads and writes
 * opened, a US organization, and a sample company file written at companyPath for the simulated
 * SDK host to serve. The state's status text and the link's setup status are caught into
 * statusTexts and setupTexts, and message boxes go to the recorder. Tests replace the company with
 * writeCompany before opening a session and read tables back through rows().
 */
#pragma once

// A fresh data and parameters database, a simulated accounting program with a sample company file
// open, a message recorder and the QuickBooks link over them.
#include "../data/store_fixture.h"
#include "platform/qbsdk/sample_company.h"

#include "platform/dataset/table_component.h"
#include "quickbooks/quickbooks_link.h"
#include "support/message_recorder.h"
#include "support/test_clock.h"

#include <map>
#include <vector>

namespace costrel::quickbooks::test {

using dataset::TableComponent;

class QuickBooksFixture : public data::test::StoreFixture {
protected:
    QuickBooksFixture()
    {
        data::createParametersDatabase(parameters.path());
        data.ParametersDatabase.setFolder(parameters.path());
        state.OrganizationId = 4242;
        // Country 1 is the US, as the session tests show; 0 is Canada.
        state.Country = 1;
        for (TableComponent* t : {&data.QBSetupTable, &data.CompanyTable, &data.CompanyTable2,
                                  &data.PartsTable3, &data.LaborTable3, &data.RatesTable2, &data.OtherTable2,
                                  &data.AssyTable, &data.AssyTable2, &data.IPartsTable2})
            t->open();
        writeCompany(costrel::test::SampleCompany());
        state.ShowStatusText = [this](int panel, const QString& text) { statusTexts.append({panel, text}); };
        link.SetupStatus = [this](const QString& text) { setupTexts.append(text); };
    }

    using Row = std::map<QString, QVariant>;
    // Every row of a component after a refresh, as field values by name.
    static std::vector<Row> rows(TableComponent& t)
    {
        // Refreshes first so rows written through the link are seen.
        t.refresh();
        std::vector<Row> out;
        for (int r = 0; r < t.recordCount(); ++r) {
            const std::vector<QVariant> v = t.rowValues(r);
            Row row;
            for (int f = 0; f < t.fields().count(); ++f)
                row[t.fields().at(f).name] = v[static_cast<size_t>(f)];
            out.push_back(row);
        }
        return out;
    }

    void writeCompany(const qbsdk::CompanyFile& file)
    {
        // A failed write is fatal but returns only from this helper; the test body goes on.
        ASSERT_TRUE(qbsdk::WriteCompanyFile(file, companyPath));
    }
    qbsdk::CompanyFile company() { return *qbsdk::ReadCompanyFile(companyPath).file; }
    QStringList calls() const { return sdk.host.CallLog; }

    costrel::test::TempFolder parameters;
    QString companyPath = folder.file(QStringLiteral("Sample.qbw"));
    // Built from companyPath, which is declared above it so the path is set before the host is
    // constructed.
    costrel::test::ScopedSdkHost sdk{companyPath};
    costrel::test::MessageRecorder boxes;
    costrel::test::TestClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC)};
    QuickBooksLink link{&state, &data};
    QList<std::pair<int, QString>> statusTexts;
    QStringList setupTexts;
};

} // namespace costrel::quickbooks::test
