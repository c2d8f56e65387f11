/*
 * Builds a large data database that comes out the same on every run. A single seeded Rng drives
 * every table. The Catalog gathered while writing parts and labor feeds the assemblies and
 * estimate items, so the codes, descriptions and prices they copy match the catalog rows.
 * generateLargeDatabase creates the empty database and then calls the writers in a fixed order.
 * Because they all draw from that one Rng, adding or removing a draw in one writer changes every
 * table written after it. Each table is written through Filler, which recreates the table and
 * stamps each record.
 */
#include "common/large_database.h"

#include "data/database_creation.h"
#include "data/table_schema.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"

#include <QByteArray>
#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace costrel::bench {
namespace {

// The stamps of the generated records: seconds since 2001, spread over about three years.
constexpr double firstStamp = 700'000'000.0;
// These three counts stay fixed and do not follow the scale.
constexpr int vendorCount = 300;
constexpr int rateCount = 24;
constexpr int estimatorCount = 40;

int scaled(int count, double scale)
{
    // The result is never below one, which keeps the divisions and modulos that use these counts
    // away from zero: 40,000 at scale 0.5 gives 20,000, and 1 at 0.1 gives 1.
    return std::max(1, static_cast<int>(std::lround(count * scale)));
}

// One table refilled from empty, written through the engine's buffered exclusive appends.
class Filler {
public:
    // Recreates the table from its schema, opens it exclusively and looks up the four stamp fields
    // once.
    Filler(const QString& folder, const char* name)
    {
        const QString fileName = QString::fromLatin1(name);
        dbf::createTable(folder, fileName, data::schemaFor(fileName).definition);
        table_.open(folder, fileName, dbf::OpenMode::Exclusive);
        table_.beginBatch(); // written in large pieces, at the latest when closed
        update_ = table_.field("UPDATE");
        creation_ = table_.field("CREATION");
        orgId_ = table_.field("ORGID");
        deletedX_ = table_.field("DELETEDX");
    }
    // Closing writes whatever the batch still holds. The writers scope each Filler in a block so
    // that one table is closed before the next is opened.
    ~Filler() { table_.close(); }

    int field(std::string_view name) const { return table_.field(name); }
    dbf::Table& operator*() { return table_; }
    dbf::Table* operator->() { return &table_; }

    // Starts a new record with the stamps every data table carries.
    void begin(int serial, bool deleted = false)
    {
        table_.clearBuffer();
        // A record with serial 2 is stamped firstStamp + 74.25. Records with the same serial in
        // different tables get the same stamps.
        const double stamp = firstStamp + serial * 37.125;
        table_.setNumber(update_, stamp);
        table_.setNumber(creation_, stamp);
        table_.setInteger(orgId_, 0);
        table_.setBoolean(deletedX_, deleted);
    }

private:
    dbf::Table table_;
    int update_ = 0;
    int creation_ = 0;
    int orgId_ = 0;
    int deletedX_ = 0;
};

// Words the descriptions are made of, so that sorting and searching see realistic spread.
const char* const nouns[] = {"pipe",   "elbow",  "tee",    "coupling", "valve",  "bracket", "conduit",
                             "box",    "cable",  "switch", "breaker",  "panel",  "fitting", "hanger",
                             "flange", "nipple", "union",  "strap",    "anchor", "sleeve"};
const char* const materials[] = {"copper",    "steel",      "PVC",       "brass",
                                 "aluminium", "galvanized", "cast iron", "stainless"};
const char* const sizes[] = {"1/2\"", "3/4\"", "1\"", "1-1/4\"", "1-1/2\"", "2\"", "3\"", "4\""};
// The same sizes as a catalog from a supplier's list writes them, and the marks its part names carry:
// text beyond ASCII ("½", "°", accented letters) in a share of the parts.
const char* const fractionSizes[] = {"½\"", "¾\"", "1\"", "1-¼\"", "1-½\"", "2\"", "3\"", "4\""};
const char* const marks[] = {"90°", "45°", "Ø15", "coudé", "soudé", "réduit", "mâle", "femelle Ø20"};
const char* const trades[] = {"Install", "Remove", "Connect", "Test", "Mount", "Run", "Set", "Wire"};
const char* const sections[] = {"Site work", "Rough-in", "Trim-out", "Service",
                                "Lighting",  "Controls", "Plumbing", "Mechanical"};
const char* const locations[] = {"Basement", "First floor", "Second floor", "Roof",
                                 "Garage",   "Kitchen",     "Office",       "Exterior"};

template <std::size_t N> const char* pick(const char* const (&words)[N], std::uint32_t key)
{
    // Callers shift one draw by different amounts, so each word comes from different bits of that
    // same draw.
    return words[key % N];
}

struct Rng {
    // The fixed seed is what makes every run write the same database.
    std::mt19937 engine{20261214u};
    std::uint32_t next() { return static_cast<std::uint32_t>(engine()); }
    // The result lies between 0 and n - 1; n has to be positive.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    double money(double low, double high)
    {
        // next() / 2^32 falls in [0, 1), so the figure falls between low and high and is rounded
        // to cents. For example, 25 to 120 at a fraction of 0.5 gives 72.5.
        return std::round((low + (high - low) * (next() / 4294967296.0)) * 100) / 100;
    }
};

QByteArray text(const char* a, const char* b = nullptr, const char* c = nullptr)
{
    // Joins the parts that are not null, one space apart.
    QByteArray out(a);
    for (const char* part : {b, c})
        if (part) {
            out += ' ';
            out += part;
        }
    return out;
}

QByteArray code(const char* prefix, int n)
{
    // code("P", 42) gives "P000042". Numbers longer than six digits are kept whole, because
    // rightJustified does not truncate by default.
    return QByteArray(prefix) + QByteArray::number(n).rightJustified(6, '0');
}

// Cost-basis slots of parts: 0 per length, 1 weight by length, 2 per item, 3 metric length, 4 metric
// weight, 5 upward the user's own bases. An estimate item's TYPE is its part's slot + 2.
int costBasisOf(std::uint32_t key)
{
    // Six of the twelve entries are slot 2, per item. Slots 0 and 2 come up twice each in every
    // twelve keys after the shift, and slots 1, 3, 4, 5 and 6 once each.
    static const int bases[] = {2, 2, 2, 2, 0, 0, 1, 3, 4, 5, 6, 2};
    return bases[key % std::size(bases)];
}

struct Catalog {
    // The parallel vectors are indexed by part or labor number minus one, so entry p describes the
    // record with id p + 1.
    std::vector<QByteArray> partDesc, partCode, partVendor, laborDesc, laborCode, assyDesc;
    // Figures as a user types them: whole cents, stored as their decimals.
    std::vector<double> partPrice, partWeight, laborHours, laborRate;
    std::vector<int> partType;
};

// Each rate is also pushed onto rates, so that labor items can copy the rate of the RATEID they
// point at.
void writeRates(const QString& folder, Rng& rng, std::vector<double>& rates)
{
    Filler t(folder, "rates.DBF");
    const int desc = t.field("DESC"), rate = t.field("RATE"), id = t.field("RATEID");
    static const char* const crafts[] = {"Journeyman", "Apprentice", "Foreman",
                                         "Helper",     "Engineer",   "Welder"};
    static const char* const shifts[] = {"day", "night", "weekend", "overtime"};
    for (int i = 1; i <= rateCount; ++i) {
        t.begin(i);
        rates.push_back(rng.money(25, 120));
        // i = 7 gives "Apprentice night": the craft comes from i mod 6 and the shift from i / 6
        // mod 4.
        t->setBytes(desc, text(pick(crafts, i), pick(shifts, i / 6)));
        t->setNumber(rate, rates.back());
        t->setInteger(id, i);
        t->append();
    }
}

void writeParts(const QString& folder, int count, Rng& rng, Catalog& c)
{
    std::vector<QByteArray> vendors;
    for (int v = 0; v < vendorCount; ++v)
        vendors.push_back("Supplier " + QByteArray::number(v * 7 + 101) + (v % 3 ? " Inc." : " Supply Co."));
    Filler t(folder, "parts.DBF");
    const int desc = t.field("DESC"), codeF = t.field("CODE"), type = t.field("TYPE"),
              price = t.field("PRICE"), weight = t.field("WEIGHTPER"), id = t.field("PARTID"),
              vendor = t.field("VENDOR"), order = t.field("ORDER"), rn = t.field("RN"),
              typestr = t.field("TYPESTR"), lentype = t.field("LENTYPE"), weitype = t.field("WEITYPE"),
              voltype = t.field("VOLTYPE"), metric = t.field("METRIC"), active = t.field("ACTIVE"),
              markup = t.field("MARKUP"), s3 = t.field("S3"), s4 = t.field("S4");
    for (int i = 1; i <= count; ++i) {
        const std::uint32_t key = rng.next();
        // About one part in three gets the supplier-list text. It is written in UTF-8 in the
        // source and converted to code page 1252 for the table. Both kinds end in i mod 997, so
        // descriptions repeat the same numbers across parts.
        if ((key >> 27) % 3 == 0)
            c.partDesc.push_back(
                dbf::toCp1252(QString::fromUtf8(
                    text(pick(fractionSizes, key >> 3), pick(materials, key >> 7), pick(nouns, key >> 11)) +
                    ' ' + pick(marks, key >> 23))) +
                ' ' + QByteArray::number(i % 997));
        else
            c.partDesc.push_back(
                text(pick(sizes, key >> 3), pick(materials, key >> 7), pick(nouns, key >> 11)) + ' ' +
                QByteArray::number(i % 997));
        c.partCode.push_back(code("P", i));
        c.partVendor.push_back(vendors[(key >> 16) % vendorCount]);
        c.partType.push_back(costBasisOf(key >> 20));
        // Price and weight each take a further draw, so every part uses three draws.
        c.partPrice.push_back(rng.money(0.05, 900));
        c.partWeight.push_back(rng.money(0, 25));
        t.begin(i);
        t->setBytes(desc, c.partDesc.back());
        t->setBytes(codeF, c.partCode.back());
        t->setInteger(type, c.partType.back());
        t->setNumber(price, c.partPrice.back());
        t->setNumber(weight, c.partWeight.back());
        t->setInteger(id, i);
        t->setBytes(vendor, c.partVendor.back());
        t->setInteger(order, i);
        t->setInteger(rn, i);
        t->setBytes(typestr, "cw");
        const int slot = c.partType.back();
        // The length kind is 2 for slots 0 and 1, 1 for the metric slots 3 and 4, and 0 otherwise.
        // The weight kind and METRIC mark slots 1 and 4, and 3 and 4.
        t->setInteger(lentype, slot == 0 || slot == 1 ? 2 : slot == 3 || slot == 4 ? 1 : 0);
        t->setInteger(weitype, slot == 1 || slot == 4 ? 1 : 0);
        t->setInteger(voltype, 0);
        t->setBoolean(metric, slot == 3 || slot == 4);
        t->setBoolean(active, true);
        t->setBoolean(markup, true);
        t->setBoolean(s3, true);
        t->setBoolean(s4, false);
        t->append();
    }
}

void writeLabor(const QString& folder, int count, Rng& rng, const std::vector<double>& rates, Catalog& c)
{
    Filler t(folder, "labor.dbf");
    const int desc = t.field("DESC"), codeF = t.field("CODE"), rateId = t.field("RATEID"),
              hours = t.field("HOURS"), id = t.field("LABORID"), subc = t.field("SUBC"),
              order = t.field("ORDER"), rn = t.field("RN"), active = t.field("ACTIVE"),
              rate = t.field("RATE"), markup = t.field("MARKUP");
    for (int i = 1; i <= count; ++i) {
        const std::uint32_t key = rng.next();
        // Bits 4 and up choose a rate from 1 to 24. Its price is copied into both the labor record
        // and the catalog.
        const int rateNo = 1 + static_cast<int>((key >> 4) % rateCount);
        c.laborDesc.push_back(text(pick(trades, key >> 8), pick(sizes, key >> 12), pick(nouns, key >> 16)) +
                              ' ' + QByteArray::number(i % 499));
        c.laborCode.push_back(code("L", i));
        // The hours take one more draw, so every labor item uses two draws.
        c.laborHours.push_back(rng.money(0.05, 16));
        c.laborRate.push_back(rates[rateNo - 1]);
        t.begin(i);
        t->setBytes(desc, c.laborDesc.back());
        t->setBytes(codeF, c.laborCode.back());
        t->setInteger(rateId, rateNo);
        t->setNumber(hours, c.laborHours.back());
        t->setInteger(id, i);
        t->setBytes(subc, pick(sections, key >> 20));
        t->setInteger(order, i);
        t->setInteger(rn, i);
        t->setBoolean(active, true);
        t->setNumber(rate, c.laborRate.back());
        t->setBoolean(markup, true);
        t->append();
    }
}

void writeAssemblies(const QString& folder, int count, int lines, Rng& rng, const Catalog& c)
{
    std::vector<QByteArray> descs;
    {
        Filler t(folder, "assy.DBF");
        const int id = t.field("ASSYID"), codeF = t.field("CODE"), desc = t.field("DESC"),
                  n = t.field("COUNT");
        for (int i = 1; i <= count; ++i) {
            const std::uint32_t key = rng.next();
            t.begin(i);
            t->setInteger(id, i);
            t->setBytes(codeF, code("A", i));
            t->setBytes(desc, text(pick(sections, key), pick(sizes, key >> 4), pick(nouns, key >> 8)) +
                                  " set " + QByteArray::number(i));
            // Every assembly gets the same COUNT, lines / count with integer division: 10,000
            // lines over 1,000 assemblies gives 10.
            t->setInteger(n, lines / count);
            t->append();
        }
    }
    // Seven lines in ten are parts, the rest labor; each assembly gets its share in turn.
    const int partLines = lines * 7 / 10;
    {
        Filler t(folder, "iparts.dbf");
        const int assy = t.field("ASSYID"), part = t.field("PARTID"), id = t.field("IPARTID"),
                  qty = t.field("QTY"), feet = t.field("FEET");
        for (int i = 1; i <= partLines; ++i) {
            t.begin(i);
            t->setInteger(assy, 1 + (i - 1) % count);
            // Each part line points at a random part between 1 and the number of parts written.
            // Quantity and feet take two more draws.
            t->setInteger(part, 1 + rng.below(static_cast<int>(c.partDesc.size())));
            t->setInteger(id, i);
            t->setNumber(qty, 1 + rng.below(12));
            t->setNumber(feet, rng.below(20));
            t->append();
        }
    }
    Filler t(folder, "ilabor.dbf");
    const int assy = t.field("ASSYID"), labor = t.field("LABORID"), id = t.field("ILABORID"),
              hours = t.field("HOURS");
    for (int i = 1; i <= lines - partLines; ++i) {
        t.begin(i);
        t->setInteger(assy, 1 + (i - 1) % count);
        t->setInteger(labor, 1 + rng.below(static_cast<int>(c.laborDesc.size())));
        t->setInteger(id, i);
        t->setNumber(hours, rng.money(0.1, 8));
        t->append();
    }
}

void writeCustomersAndEstimates(const QString& folder, int customers, int estimates, Rng& rng)
{
    static const char* const firms[] = {"Builders",     "Contracting",  "Properties", "Homes",
                                        "Developments", "Construction", "Partners",   "Holdings"};
    static const char* const cities[] = {"Springfield", "Riverton", "Lakeside", "Fairview",
                                         "Georgetown",  "Ashland",  "Milton",   "Clayton"};
    {
        Filler t(folder, "company.dbf");
        const int name = t.field("NAME"), contact = t.field("CONTACT1"), phone = t.field("PHONE1"),
                  addr = t.field("ADDR1"), city = t.field("CITY"), state = t.field("STATE"),
                  id = t.field("CID"), email = t.field("EMAIL1"), postal = t.field("POSTAL");
        for (int i = 1; i <= customers; ++i) {
            const std::uint32_t key = rng.next();
            t.begin(i);
            t->setBytes(name, "Customer " + QByteArray::number(key % 100000) + ' ' + pick(firms, key >> 17));
            t->setBytes(contact, "Contact " + QByteArray::number(i));
            t->setBytes(phone, "555-" + QByteArray::number(1000 + i % 9000));
            t->setBytes(addr, QByteArray::number(1 + key % 9999) + " Main Street");
            t->setBytes(city, pick(cities, key >> 9));
            t->setBytes(state, "ST");
            t->setInteger(id, i);
            t->setBytes(email, "office" + QByteArray::number(i) + "@example.com");
            t->setBytes(postal, QByteArray::number(10000 + key % 89999));
            t->append();
        }
    }
    std::vector<QByteArray> estimators;
    {
        Filler t(folder, "estnames.dbf");
        const int id = t.field("PID"), name = t.field("NAME");
        for (int i = 1; i <= estimatorCount; ++i) {
            estimators.push_back("Estimator " + QByteArray::number(i));
            t.begin(i);
            t->setInteger(id, i);
            t->setBytes(name, estimators.back());
            t->append();
        }
    }
    Filler t(folder, "projects.dbf");
    const int cid = t.field("CID"), pid = t.field("PID"), desc = t.field("DESC"), date = t.field("DATE"),
              estname = t.field("ESTNAME"), adate = t.field("ADATE"), sdate = t.field("SDATE");
    const QDate first(2023, 1, 2);
    for (int i = 1; i <= estimates; ++i) {
        const std::uint32_t key = rng.next();
        // Dates are spread evenly over 1,000 days from the first one: estimate i is i * 1000 /
        // estimates days later. long long keeps i * 1000 from overflowing int.
        const QDate day = first.addDays(static_cast<int>((static_cast<long long>(i) * 1000) / estimates));
        t.begin(i);
        // Each estimate belongs to a random customer between 1 and the customer count.
        t->setInteger(cid, 1 + static_cast<int>(key % static_cast<std::uint32_t>(customers)));
        t->setInteger(pid, i);
        t->setBytes(desc, text(pick(sections, key >> 5), "job", pick(cities, key >> 9)) + ' ' +
                              QByteArray::number(i));
        t->setDate(date, day);
        // Estimator names are taken from the same list that estnames.dbf was filled from, so every
        // ESTNAME matches a row there.
        t->setBytes(estname, estimators[(key >> 13) % estimators.size()]);
        t->setNumber(adate, firstStamp + i * 4000.5);
        t->setBytes(sdate, day.toString(QStringLiteral("MM/dd/yyyy")).toLatin1());
        t->append();
    }
}

// Whether item i (0-based) of n is soft-deleted: spread evenly, exactly round(share * n) of them.
bool isDeletedItem(long long i, double share)
{
    // The rounded running total grows by one at each deleted item. With share 0.25, items 1, 5, 9
    // and so on are deleted. Summed over n items, this gives exactly llround(n * share).
    return std::llround((i + 1) * share) > std::llround(i * share);
}

void writeEstimateItems(const QString& folder, int count, int estimates, int assemblies, double deletedShare,
                        Rng& rng, const Catalog& c)
{
    Filler t(folder, "estimate.dbf");
    const int pid = t.field("PID"), codeF = t.field("CODE"), feet = t.field("FEET"),
              inches = t.field("INCHES"), qty = t.field("QTY"), desc = t.field("DESC"),
              weight = t.field("WEIGHTPER"), hours = t.field("HOURS"), type = t.field("TYPE"),
              meters = t.field("METERS"), part = t.field("PARTID"), labor = t.field("LABORID"),
              rate = t.field("RATE"), price = t.field("PRICE"), id = t.field("ESTID"),
              section = t.field("SECTION"), location = t.field("LOCATION"), vendor = t.field("VENDOR"),
              assy = t.field("ASSY"), order = t.field("ORDER"), typestr = t.field("TYPESTR"),
              ttype = t.field("TTYPE"), lentype = t.field("LENTYPE"), weitype = t.field("WEITYPE"),
              voltype = t.field("VOLTYPE"), assyId = t.field("ASSYID"), shown = t.field("S4"),
              single = t.field("S5"), isPart = t.field("ISPART");
    // Items are dealt out in blocks of perEstimate. With 10 items and 3 estimates, perEstimate is
    // 3: items 1 to 3 go to estimate 1, 4 to 6 to estimate 2, and 7 to 10 to estimate 3, because
    // of the min.
    const int perEstimate = std::max(1, count / estimates);
    int currentAssembly = 0; // an assembly's rows follow each other
    int assemblyRowsLeft = 0;
    for (int i = 1; i <= count; ++i) {
        const std::uint32_t key = rng.next();
        const int estimate = std::min(estimates, 1 + (i - 1) / perEstimate);
        t.begin(i, isDeletedItem(i - 1, deletedShare));
        t->setInteger(pid, estimate);
        t->setInteger(id, i);
        t->setInteger(order, 1 + (i - 1) % perEstimate);
        // Rows as the program adds them: shown and counted on their own (an assembly's rows inserted
        // as separate items).
        t->setBoolean(shown, true);
        t->setBoolean(single, true);
        t->setBytes(section, pick(sections, static_cast<std::uint32_t>(estimate + i / 10)));
        t->setBytes(location, pick(locations, key >> 3));
        // One draw in 40 starts an assembly run, but only when no run is under way. The run lasts
        // 3 + (key >> 28) mod 6 rows, so 3 to 8, and it counts the current row.
        if (assemblyRowsLeft == 0 && key % 40 == 0) {
            currentAssembly = 1 + static_cast<int>((key >> 8) % static_cast<std::uint32_t>(assemblies));
            assemblyRowsLeft = 3 + static_cast<int>(key >> 28) % 6;
        }
        if (assemblyRowsLeft > 0) {
            t->setBytes(assy, code("A", currentAssembly));
            t->setInteger(assyId, currentAssembly);
            --assemblyRowsLeft;
        }
        // The quantity ranges from 1 to 50.
        const double quantity = 1 + (key >> 6) % 50;
        t->setNumber(qty, quantity);
        // About one row in four is labor. A labor row uses only the key, so it takes one draw and
        // a part row takes two.
        if ((key >> 12) % 4 == 0) {
            const int l = static_cast<int>((key >> 14) % c.laborDesc.size());
            t->setInteger(type, 1);
            t->setInteger(ttype, 7);
            t->setInteger(labor, l + 1);
            t->setBytes(codeF, c.laborCode[l]);
            t->setBytes(desc, c.laborDesc[l]);
            t->setNumber(hours, c.laborHours[l]);
            t->setNumber(rate, c.laborRate[l]);
            t->setBytes(typestr, "Labor");
        } else {
            const int p = static_cast<int>((rng.next()) % c.partDesc.size());
            // The estimate TYPE is the part's slot + 2. The length and weight kinds below map
            // basis 2 and 3 back to slots 0 and 1, and basis 5 and 6 to slots 3 and 4, matching
            // what writeParts stored for the same part.
            const int basis = c.partType[p] + 2;
            t->setInteger(type, basis);
            t->setInteger(ttype, basis == 2 || basis == 5 ? 1 : basis == 3 || basis == 6 ? 3 : 0);
            t->setInteger(part, p + 1);
            t->setBoolean(isPart, true);
            t->setBytes(codeF, c.partCode[p]);
            t->setBytes(desc, c.partDesc[p]);
            t->setBytes(vendor, c.partVendor[p]);
            t->setNumber(price, c.partPrice[p]);
            t->setNumber(weight, c.partWeight[p]);
            t->setBytes(typestr, "cw");
            t->setInteger(lentype, basis == 2 || basis == 3 ? 2 : basis == 5 || basis == 6 ? 1 : 0);
            t->setInteger(weitype, basis == 3 || basis == 6 ? 1 : 0);
            t->setInteger(voltype, 0);
            // Imperial lengths get 0 to 99 feet and 0 to 11 inches, and metric lengths get 0 to 59
            // meters. Items counted per piece or by the user's own bases leave both empty.
            if (basis == 2 || basis == 3) {
                t->setNumber(feet, (key >> 20) % 100);
                t->setNumber(inches, (key >> 24) % 12);
            } else if (basis == 5 || basis == 6) {
                t->setNumber(meters, (key >> 20) % 60);
            }
        }
        t->append();
    }
}

} // namespace

int deletedEstimateItems(const LargeDatabaseSizes& sizes)
{
    // This uses the same scaled count and rounding as the isDeletedItem calls in
    // writeEstimateItems, so it equals the number of items written with DELETEDX set.
    const long long n = scaled(sizes.estimateItems, sizes.scale);
    return static_cast<int>(std::llround(n * sizes.deletedShare));
}

void generateLargeDatabase(const QString& folder, const LargeDatabaseSizes& sizes)
{
    // The whole data database is created first, so tables not written below exist empty.
    data::createDataDatabase(folder);
    const double s = sizes.scale;
    Rng rng;
    Catalog catalog;
    std::vector<double> rates;
    writeRates(folder, rng, rates);
    writeParts(folder, scaled(sizes.parts, s), rng, catalog);
    writeLabor(folder, scaled(sizes.laborItems, s), rng, rates, catalog);
    const int assemblies = scaled(sizes.assemblies, s);
    // At least one line per assembly, so lines / count in writeAssemblies is never zero.
    writeAssemblies(folder, assemblies, std::max(assemblies, scaled(sizes.assemblyLines, s)), rng, catalog);
    const int estimates = scaled(sizes.estimates, s);
    writeCustomersAndEstimates(folder, scaled(sizes.customers, s), estimates, rng);
    // Estimate items come last because they read the catalog and the assembly count, and they
    // spread their rows over the estimates written just before.
    writeEstimateItems(folder, scaled(sizes.estimateItems, s), estimates, assemblies, sizes.deletedShare, rng,
                       catalog);
}

} // namespace costrel::bench
