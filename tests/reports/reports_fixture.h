/*
 * Builds throwaway data and parameters databases in a temporary folder, opens their tables and
 * seeds one customer, one project, the own company, a parameters row and a sort row.
 * CapturedOutput installs itself as the report output sink, so previews and prints land in vectors
 * the tests read back. Item describes one estimate row and addItem writes it under a fresh ESTID;
 * laborItem, defaultColumns, allColumns and contractorItems build the inputs. lineOf, pageTexts,
 * runTool and jpegOf read or produce what the reports print. Member order matters: the folder is
 * built first, and the output sink is removed before the databases go away.
 */
#pragma once

// A data and a parameters database with one customer, one estimate and the own company, and the
// report output captured instead of shown or printed.
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/report/number_text.h"
#include "platform/report/report_output.h"
#include "reports/estimate_columns.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace costrel::reports::test {

// Keeps each document handed to the report output, so a test inspects pages instead of a window or
// a printer.
class CapturedOutput : public report::OutputSink {
public:
    // Installs itself on construction and passes nullptr on destruction, so the installed pointer
    // does not outlive this object.
    CapturedOutput() { report::installOutputSink(this); }
    ~CapturedOutput() override { report::installOutputSink(nullptr); }
    // Previews are appended in call order; previewBoth relies on this, expecting the estimate
    // report at index 0 and the work order at index 1.
    void preview(const report::ReportDocument& document) override { previews.push_back(document); }
    bool print(const report::ReportDocument& document) override
    {
        // With printerWorks false the print fails, and prints stays as it was.
        if (!printerWorks)
            return false;
        prints.push_back(document);
        return true;
    }
    std::vector<report::ReportDocument> previews, prints;
    bool printerWorks = true; // false: as with no printer, nothing prints and the print fails
};

// One estimate item; fields not set stay blank.
struct Item {
    // Defaults make a part of quantity 1 and price 0 on project 100, the one project row the
    // fixture seeds.
    QString code = "P1";
    bool isPart = true;
    int type = 4;
    double qty = 1, price = 0, feet = 0, inches = 0, meters = 0, weightPer = 0, rate = 0, hours = 0;
    int lenType = 2;
    int tType = 0;
    bool s4 = true, s5 = true;
    QString desc = "Item", section, location, assy, vendor;
    // Matches the PID given to the project row, so a new item belongs to the seeded estimate
    // unless a test changes it.
    std::int64_t pid = 100;
    bool deleted = false;
};

// The item made a labor row of the given hours and rate.
inline Item laborItem(Item item, double hours, double rate)
{
    // The item is taken by value and a changed copy returned; quantity and price are left alone,
    // so callers set qty afterwards (quantity 2.5 with hours 12.345 prints 30.8625 hours).
    item.isPart = false;
    item.type = 1;
    item.hours = hours;
    item.rate = rate;
    return item;
}

// What a command-line reader (pdftotext, pdfinfo, ...) prints for a file.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most 30 seconds and never checks the exit code; a program that cannot start yields
    // an empty string, which then fails the caller's expectations.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The texts printed on the line of the page that holds `anchor` (its first text equal to it), left to
// right: a figure looked for there stands on its own row or beside its caption, not anywhere on the page.
// Empty when the page has no such text.
inline QStringList lineOf(const report::ReportPage& page, const QString& anchor)
{
    const report::TextItem* at = page.findText(anchor);
    if (!at)
        return {};
    // A text counts as on the line when its box spans the anchor's vertical middle, top inclusive
    // and bottom exclusive: an anchor spanning 100 to 118 takes every text whose box covers 109.
    const double middle = at->rect.center().y();
    std::vector<const report::TextItem*> line;
    for (const report::PageItem& item : page.items)
        if (const auto* text = std::get_if<report::TextItem>(&item))
            if (text->rect.top() <= middle && middle < text->rect.bottom())
                line.push_back(text);
    // The stable sort keeps page order for texts that share a left edge.
    std::stable_sort(line.begin(), line.end(),
                     [](const auto* a, const auto* b) { return a->rect.left() < b->rect.left(); });
    QStringList texts;
    for (const report::TextItem* text : line)
        texts << text->text;
    return texts;
}

// The bytes of a JPEG file of the picture.
inline QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes; if saving fails, the result is empty.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The estimate grid after "Set to default fields": Assy and Location in use, no vendor, section,
// taxable or weight column.
inline EstimateGridColumns defaultColumns()
{
    EstimateGridColumns c;
    const int widths[] = {47, 31, 52, 60, 50, 50, 43, 207, 55, 55, 43, 43, 47, 54, 54, 54, 54};
    const char* titles[] = {"Code",        "",     "Assy",     "",       "",     "Location", "",
                            "Description", "Type", "Quantity", "Meters", "Feet", "Inches",   "Price per",
                            "T. Hours",    "",     "Total"};
    // The loop reads EstimateGridColumns::Count entries of both arrays, so each must hold at least
    // that many.
    for (int i = 0; i < EstimateGridColumns::Count; ++i) {
        c.titles[size_t(i)] = QString::fromLatin1(titles[i]);
        // An empty title gives width 0: the second slot, untitled here, gets 0 instead of 31,
        // while allColumns gives it 31 as "Index".
        c.widths[size_t(i)] = c.titles[size_t(i)].isEmpty() ? 0 : widths[i];
    }
    // These three match the Meters, Feet and Inches widths of the main list.
    c.lengthWidths = {43, 43, 47};
    return c;
}

// Every optional column in use at its default width.
inline EstimateGridColumns allColumns()
{
    // Starting from defaultColumns keeps its lengthWidths; every title and width is then
    // overwritten, so no column has width 0.
    EstimateGridColumns c = defaultColumns();
    const int widths[] = {47, 31, 52, 60, 50, 50, 43, 207, 55, 55, 43, 43, 47, 54, 54, 54, 54};
    const char* titles[] = {"Code",    "Index",       "Assy",     "Vendor",   "Section", "Location",
                            "Taxable", "Description", "Type",     "Quantity", "Meters",  "Feet",
                            "Inches",  "Price per",   "T. Hours", "Wgt",      "Total"};
    for (int i = 0; i < EstimateGridColumns::Count; ++i) {
        c.titles[size_t(i)] = QString::fromLatin1(titles[i]);
        c.widths[size_t(i)] = widths[i];
    }
    return c;
}

// What contractors type: codes of twenty characters, sixty-character descriptions and vendors, long
// section and room names, prices in the millions, quantities like 0.125 and 1333.333.
inline std::vector<Item> contractorItems()
{
    // Code, assembly, vendor, section, location, description.
    const char* const texts[6][6] = {
        {"PVC-SCH40-0750-CPLG1", "ASSY-ROOFTOP-25T-GA",
         "Consolidated Electrical Distributors & Supply of Ohio", "Mechanical Penthouse",
         "Corridor 2B East Wing", "Schedule 40 PVC coupling, packaged with solvent cement"},
        {"LAB-00-ELEC-FOREMAN1", "", "Bellweather & Sons Property Holding", "Electrical Rough-in Phase 2",
         "Basement Mechanical Room", "Electrical foreman, overtime schedule per union agreement"},
        {"RTU-25T-ECON-GASHEAT", "ASSY-ROOFTOP-25T-GA",
         "Northwest Heating, Ventilating & Air Conditioning Wholesale", "Mechanical Penthouse", "Roof",
         "Rooftop unit 25 ton with economizer and gas heat, BACnet"},
        {"CU-THHN-12-SOL-500FT", "", "Graybar", "Electrical Rough-in Phase 2", "Corridor 2B East Wing",
         "Copper THHN wire, 12 AWG solid, 500 ft reel, packaged"},
        {"PNLBD-225A-42CKT-MLO", "", "Consolidated Electrical Distributors & Supply of Ohio",
         "Electrical Rough-in Phase 2", "Electrical Closet 3rd Floor",
         "Panelboard 225 A, 42 circuit, main lugs only, surface mount"},
        {"FIRESTOP-SEALANT-10Z", "", "Hilti", "Fire Protection", "Corridor 2B East Wing",
         "Firestop sealant, intumescent, 10 oz cartridge, UL listed"},
    };
    // Each row of texts fills code, assembly, vendor, section, location and description, in that
    // order.
    std::vector<Item> items(6);
    for (size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        item.code = texts[i][0];
        item.assy = texts[i][1];
        item.vendor = texts[i][2];
        item.section = texts[i][3];
        item.location = texts[i][4];
        item.desc = texts[i][5];
    }
    // Quantity, price and weight per unit of each.
    const double figures[6][3] = {{1333.333, 9999.99, 0.75}, {0.125, 0, 0},
                                  {1, 12500000, 0.02},       {1, 0.4567, 0},
                                  {1, 99999999.99, 0},       {1333.333, 14.25, 0}};
    // Each row of figures sets quantity, price and weight per unit through one tied assignment.
    for (size_t i = 0; i < items.size(); ++i)
        std::tie(items[i].qty, items[i].price, items[i].weightPer) =
            std::tuple(figures[i][0], figures[i][1], figures[i][2]);
    items[1].isPart = false; // labor: 0.125 x 1333.333 hours at 85.50
    items[1].type = 1;
    items[1].hours = 1333.333;
    items[1].rate = 85.5;
    items[3].type = 2; // priced per foot, 1234 ft 6 in
    items[3].feet = 1234;
    items[3].inches = 6;
    return items;
}

class ReportsFixture : public ::testing::Test {
protected:
    // Steps run in dependency order: the report locale first, then the folders, then the database
    // files, then the folders handed to the data module, then the tables opened, and only then
    // rows appended.
    ReportsFixture()
    {
        // US English makes money print as "$1,167.58", the form the tests parse.
        report::setReportLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QDir().mkpath(folder.path() + "/data");
        QDir().mkpath(folder.path() + "/params");
        data::createDataDatabase(folder.path() + "/data");
        data::createParametersDatabase(folder.path() + "/params");
        data.CostrelDatabase.setFolder(folder.path() + "/data");
        data.ParametersDatabase.setFolder(folder.path() + "/params");
        state.DatabaseOpen = true;
        state.StartupDone = true;
        state.OrganizationId = 7;
        // These names give the type captions the tests look for, such as "Per foot", "Per item"
        // and "Per meter".
        state.CostBasisNames = {"Per foot", "Per foot-lb", "Per item", "Per meter", "Per M.-kilo",
                                "Named 6",  "Named 7",     "Named 8",  "Named 9",   "Named 10",
                                "Named 11", "Named 12",    "Named 13", "Named 14",  "Named 15"};
        state.SortIndexNames.EstimateItems = {"", "CODE", "ASSY", "LOCATION", "DESC", "TYPE", "QTY"};
        // All ten tables are opened here; add and addItem append to them and expect them open.
        for (dataset::TableComponent* t :
             {&data.ProjectsTable, &data.CompanyTable, &data.MyCompanyTable, &data.EstimateTable,
              &data.EstimateTable2, &data.EstimateTable3, &data.ParamsTable, &data.SortTable,
              &data.WorkOrder1Table, &data.WorkOrder2Table})
            t->open();
        // The company's CID 1 is the CID the project row points to.
        add(data.CompanyTable, [](auto& t) {
            t.setInteger("CID", 1);
            t.setText("NAME", "Acme Builders");
            t.setText("ADDR1", "12 Main St");
            t.setText("CITY", "Springfield");
            t.setText("STATE", "IL");
            t.setText("POSTAL", "62701");
        });
        // PID 100 is the default Item::pid, so items added without changing pid land on this
        // estimate.
        add(data.ProjectsTable, [](auto& t) {
            t.setInteger("PID", 100);
            t.setInteger("CID", 1);
            t.setText("DESC", "Warehouse");
            t.setText("ESTNAME", "Pat");
            t.setDate("DATE", QDate(2026, 3, 5));
        });
        add(data.MyCompanyTable, [](auto& t) { t.setText("MYCOMPY", "Costrel Contracting"); });
        add(data.ParamsTable, [](auto& t) { t.setInteger("PAPERSZ", 0); });
        add(data.SortTable, [](auto& t) {
            t.setText("NAME", "Code, A-Z");
            t.setText("ONAME", "Code");
            t.setText("SO1", "Asc");
            t.setInteger("SF1", 2);
            t.setText("SO2", "Asc");
            t.setInteger("SF2", 18);
            t.setText("SO3", "Asc");
            t.setInteger("SF3", 21);
            t.setText("SO4", "Des");
            t.setInteger("SF4", 41);
            t.setInteger("SORTID", 1);
        });
    }

    // Appends a row, lets fill set its fields, then posts it; fill must not post on its own.
    static void add(dataset::TableComponent& table, const std::function<void(dataset::TableComponent&)>& fill)
    {
        table.append();
        fill(table);
        table.post();
    }

    // Every Item field is written, so blank texts are stored as empty strings rather than left
    // unset.
    void addItem(const Item& item)
    {
        add(data.EstimateTable, [&](dataset::TableComponent& t) {
            // The counter is incremented before use: the first item gets ESTID 1001, the next
            // 1002.
            t.setInteger("ESTID", ++lastItemId);
            t.setInteger("PID", item.pid);
            t.setText("CODE", item.code);
            t.setBoolean("ISPART", item.isPart);
            t.setInteger("TYPE", item.type);
            t.setNumber("QTY", item.qty);
            t.setNumber("PRICE", item.price);
            t.setNumber("FEET", item.feet);
            t.setNumber("INCHES", item.inches);
            t.setNumber("METERS", item.meters);
            t.setNumber("WEIGHTPER", item.weightPer);
            t.setNumber("RATE", item.rate);
            t.setNumber("HOURS", item.hours);
            t.setInteger("LENTYPE", item.lenType);
            t.setInteger("TTYPE", item.tType);
            t.setBoolean("S4", item.s4);
            t.setBoolean("S5", item.s5);
            t.setText("DESC", item.desc);
            t.setText("SECTION", item.section);
            t.setText("LOCATION", item.location);
            t.setText("ASSY", item.assy);
            t.setText("VENDOR", item.vendor);
            t.setBoolean("DELETEDX", item.deleted);
        });
    }

    // The customer, the estimate, its estimator and the own company under long names; returns them.
    QStringList useLongNames()
    {
        const QStringList names = {"Bellweather & Sons Property Holding",
                                   "Tenant improvement, third floor offices, new branch panel",
                                   "Bartholomew Fitzgerald-Hughes",
                                   "Costrel Contracting & Mechanical Services"};
        // Edits the table's first row; each of these tables holds only the row the constructor
        // seeded.
        auto set = [](dataset::TableComponent& table, const char* field, const QString& text) {
            table.first();
            table.edit();
            table.setText(QLatin1String(field), text);
            table.post();
        };
        set(data.CompanyTable, "NAME", names[0]);
        set(data.ProjectsTable, "DESC", names[1]);
        set(data.ProjectsTable, "ESTNAME", names[2]);
        set(data.MyCompanyTable, "MYCOMPY", names[3]);
        // The returned names follow the order they were set: customer, estimate description,
        // estimator, own company.
        return names;
    }

    // Adds the items of contractorItems() and returns every text they print.
    QStringList addContractorItems()
    {
        // Six texts per item, 36 in all, empty assemblies included; callers that split on spaces
        // with SkipEmptyParts get no words from those.
        QStringList values;
        for (const Item& item : contractorItems()) {
            addItem(item);
            values << item.code << item.assy << item.vendor << item.section << item.location << item.desc;
        }
        return values;
    }

    // Every text of a document, page by page.
    static QList<QStringList> pageTexts(const report::ReportDocument& document)
    {
        // One list per page, in page order, so a test can look at a single page.
        QList<QStringList> out;
        for (const auto& page : document.pages)
            out << page.texts();
        return out;
    }

    // Declared first, so the folder exists before the constructor body uses its path and is
    // removed only after the other members are destroyed.
    costrel::test::TempFolder folder;
    data::TEstimateData data;
    data::MainState state;
    costrel::test::MessageRecorder boxes;
    // Declared after the data and state, so it is destroyed first and the sink is cleared before
    // they are.
    CapturedOutput output;
    // addItem pre-increments this, so item ids start at 1001.
    std::int64_t lastItemId = 1000;
};

} // namespace costrel::reports::test
