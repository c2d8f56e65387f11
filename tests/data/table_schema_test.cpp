/*
 * Checks the static table schemas against record layouts written out by hand. Each table's fields
 * are rendered as short strings such as "DESC C60", "TYPE I2" or "PRICE N", and its tags as
 * "NAME=EXPRESSION", then compared with comma-separated transcriptions. The remaining tests check
 * the order in which tables are listed, the field and tag counts of every table, and that names
 * stay unique regardless of case and the default ".dbf" extension. They also check dBASE width
 * rules, that every tag expression names a field of its own table, and the stamp, key and deletion
 * fields every data table carries. Finally they check that each table maps back through its
 * reference, and how lookup by name treats case and extension.
 */
#include "data/table_schema.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace costrel::data {
namespace {

using dbf::FieldDef;
using dbf::FieldType;
using dbf::LogicalType;

// A field as the record layouts write it: "DESC C60", "TYPE I2", "PRICE N", "S1 L", "DATE D",
// "TERMS M", "IMAGE B". N is a number read as a double; I2 a 16-bit integer.
std::string describe(const FieldDef& field)
{
    // The switch names every FieldType, so the fallback after it is reached only for a value
    // outside the enumerators.
    switch (field.type) {
    case FieldType::Character:
        return field.name + " C" + std::to_string(field.width);
    case FieldType::Numeric:
        // A Numeric field that is neither SmallInt nor Float renders as " N-integer". That text
        // appears in no layout, so such a field always fails the comparison against the
        // transcription.
        return field.name + (dbf::logicalTypeOf(field) == LogicalType::SmallInt ? " I2"
                             : dbf::logicalTypeOf(field) == LogicalType::Float  ? " N"
                                                                                : " N-integer");
    case FieldType::Logical:
        return field.name + " L";
    case FieldType::Date:
        return field.name + " D";
    case FieldType::Memo:
        return field.name + " M";
    case FieldType::Binary:
        return field.name + " B";
    }
    return field.name + " ?";
}

// The strings keep the order of definition.fields, so comparing them with a transcription checks
// field order as well as names, types and widths.
std::vector<std::string> described(const TableSchema& table)
{
    std::vector<std::string> result;
    for (const FieldDef& field : table.definition.fields)
        result.push_back(describe(field));
    return result;
}

// "A, B, C" -> {"A", "B", "C"}; the lists below are written the way the layouts read.
std::vector<std::string> list(const char* text)
{
    std::vector<std::string> result;
    // SkipEmptyParts turns an empty layout string into an empty vector, which is how a table
    // without tags compares equal. simplified() strips the space after each comma, so "A, B"
    // yields "B" and not " B".
    for (const QString& item : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        result.push_back(item.simplified().toStdString());
    return result;
}

// Tags as "NAME=EXPRESSION" with " DESC" for descending ones.
std::vector<std::string> describedTags(const TableSchema& table)
{
    std::vector<std::string> result;
    for (const dbf::TagDef& tag : table.definition.tags)
        result.push_back(tag.name + "=" + tag.expression + (tag.descending ? " DESC" : ""));
    return result;
}

// One hand-written row per table. file is the name passed to schemaFor. key is the key field,
// empty for params.dbf. reference is the expected reference file name. fields and tags are lists
// in the form list() splits.
struct Layout {
    const char* file;
    const char* key;
    const char* reference;
    const char* fields;
    const char* tags;
};

// Transcribed field by field from the record layouts of the catalog, estimating, bid template
// and option records.
const Layout kLayouts[] = {
    {"parts.DBF", "PARTID", "rparts.dbf",
     "DESC C60, CODE C20, TYPE I2, PRICE N, WEIGHTPER N, S1 L, S2 L, PARTID N, S3 L, VENDOR C60, "
     "ITEMLID C35, ORDER N, RN N, ACTIVE L, UPDATE N, ORGID N, CREATION N, DELETEDX L, METRIC L, "
     "TTYPE I2, LENTYPE I2, VOLTYPE I2, WEITYPE I2, MARKUP L, TYPESTR C20, S4 L",
     "BVENDOR=UPPER(VENDOR) DESC, VENDOR=UPPER(VENDOR), PRICE=PRICE, DESC=UPPER(DESC), BCODE=CODE DESC, "
     "CODE=CODE, TYPE=TYPE, WEIGHTPER=WEIGHTPER, ORDER=ORDER, RN=RN"},
    {"labor.dbf", "LABORID", "rlabor.dbf",
     "DESC C60, CODE C20, RATEID N, HOURS N, S1 L, S2 L, LABORID N, S3 L, SUBC C60, ITEMLID C35, "
     "ORDER N, RN N, ACTIVE L, UPDATE N, ORGID N, S4 L, CREATION N, DELETEDX L, RATE N, MARKUP L, S5 L",
     "RN=RN, ORDER=ORDER, BCODE=CODE DESC, CODE=CODE, HOURS=HOURS, DESC=UPPER(DESC), SUBC=UPPER(SUBC)"},
    {"estimate.dbf", "ESTID", "Rest.DBF",
     "PID N, CODE C20, FEET N, INCHES N, ISPART L, QTY N, DESC C60, WEIGHTPER N, HOURS N, TYPE I2, "
     "S1 L, METERS N, PARTID N, LABORID N, RATE N, PRICE N, ESTID N, SECTION C40, LOCATION C40, S3 L, "
     "VENDOR C60, ASSY C40, ORDER N, UPDATE N, ORGID N, CREATION N, DELETEDX L, ADJHOURS N, "
     "ADJPRICE N, ADJWEIGHT N, MARKUP L, MRATE N, OUTOFDATE L, TOTAL N, TYPESTR C20, LENGTH N, "
     "TTYPE I2, LENTYPE N, WEITYPE N, VOLTYPE N, S4 L, S5 L, ASSYID N",
     "CODE=CODE, TYPE=TYPE, SECTION=SECTION, LOCATION=UPPER(LOCATION), DESC=UPPER(DESC), "
     "VENDOR=UPPER(VENDOR), QTY=QTY, ASSY=ASSY, ORDER=ORDER"},
    {"bidfrmt.dbf", "BIDFID2", "Rbidfrmt.dbf",
     "IMAGE B, IMAGEP L, CNTOP I2, CNLEFT I2, BTTOP I2, BTLEFT I2, CLTOP I2, CLLEFT I2, LOGOTOP I2, "
     "LOGOLEFT I2, SCALE I2, COLOR L, USELOGO L, SIGTOP I2, SIGLEFT I2, INCTOPL L, INCBOTL L, "
     "TEXT1 C240, TEXT2 C240, TEXT3 C240, TEXT4 C240, TEXT5 C240, TEXT6 C240, CCC C240, SIG1 C80, "
     "SIG2 C80, TITLE C20, BIDFID N, SET L, NEW L, TEXT7 C240, TERMS M, BTHEI I2, TRLEFT I2, TRTOP I2, "
     "TRHEI I2, BTWEI I2, STYLE I2, OUTLINE L, SINGLE L, TRWEI I2, ROUNDUP L, BOLDPROJ L, "
     "F1NAME C45, F1STYLE I2, F1SIZE I2, F1COLOR N, F2NAME C45, F2STYLE I2, F2SIZE I2, F2COLOR N, "
     "F3NAME C45, F3STYLE I2, F3SIZE I2, F3COLOR N, F4NAME C45, F4STYLE I2, F4SIZE I2, F4COLOR N, "
     "F5NAME C45, F5STYLE I2, F5SIZE I2, F5COLOR N, F6NAME C45, F6STYLE I2, F6SIZE I2, F6COLOR N, "
     "DESC C80, BIDFID2 N, UPDATE N, ORGID N, CREATION N, DELETEDX L, IMAGET M, IMAGELEN N, IMAGEELEN N",
     ""},
    {"params.dbf", "", "rparams.DBF",
     "CID N, PID N, PASSWORD C100, COUNT1 N, COUNT2 N, PAPERSZ I2, PAPERO I2, ORGID N, RIDATE1 D, "
     "PAGE N, TAX I2, SUBTITLE1 C60, SUBTITLE2 C60, WOTITLE C100, RTS L, SSN L, RTL L, SLN L, SMT L, "
     "SLT L, PE L, SCA L, SPPM L, SPPL L, MYZIP5 N, MYZIP6 N, USEPOSTAL L, CBACK1 N, CBACK2 N, "
     "CEST1 N, CEST2 N, CCUST1 N, CCUST2 N, CPROJ1 N, CPROJ2 N, CPARTS1 N, CPARTS2 N, CASSY1 N, "
     "CASSY2 N, CLABOR1 N, CLABOR2 N, COTHER1 N, COTHER2 N, CBID1 N, CBID2 N, FOLDER N, FILES N, "
     "PF I2, SF2 L, SF3 L, SF4 L, SF5 L, SF6 L, IFIS L, BUDIR C254, RSDIR C254, SINGULAR L, "
     "ORGIDEXTS L, ECONSOLE L, BIDNOTYPE I2, BIDNO N, ESYNC L, USERNAME C100, UUID C40",
     ""},
    {"cest.DBF", "CESTID", "rcest.DBF",
     "PID N, CODE C20, FEET N, INCHES N, ISPART L, QTY N, DESC C60, WEIGHTPER N, HOURS N, TYPE I2, "
     "S1 L, METERS N, PARTID N, LABORID N, RATE N, PRICE N, CESTID N, SECTION C40, LOCATION C40, "
     "S3 L, VENDOR C60, ASSY C40, ORDER N, UPDATE N, ORGID N, CREATION N, DELETEDX L, ADJHOURS N, "
     "ADJPRICE N, ADJWEIGHT N, MARKUP L, MRATE N, OUTOFDATE L, TOTAL N, TYPESTR C20, LENGTH N, "
     "TTYPE I2, APPRVD L, S4 L, S5 L, CWEIGHT N, CLENGTH N, CCOST N, ESTID N, LENTYPE N, WEITYPE N, "
     "VOLTYPE N, ASSYID N",
     ""},
    {"bid.dbf", "BIDID", "rbid.DBF",
     "BIDID N, TEXT1 C240, TEXT2 C240, TEXT3 C240, TEXT4 C240, TEXT5 C240, TEXT6 C240, DESC C80, "
     "DATE D, TITLE C20, SIG1 C80, SIG2 C80, PDESC M, GTOTAL N, CID N, BDPF I2, S3 L, NEW L, TAX1 N, "
     "TAX2 N, TAX3 N, DTAX1 C80, DTAX2 C80, DTAX3 C80, TEXT7 C240, TERMS M, TAXCODE1 I2, TAXCODE2 I2, "
     "TAXCODE3 I2, BIDNO N, BIDCN N, S4 L, BIDFID N, UPDATE N, ORGID N, TAXR1 N, TAXR2 N, TAXR3 N, "
     "CREATION N, DELETEDX L, ADATE N, SDATE C50",
     "DESC=UPPER(DESC), DATE=DATE, CID=CID, BIDID=BIDID, SDATE=SDATE, ADATE=ADATE"},
    {"fields.dbf", "FLDSID", "rfields.dbf",
     "FLDSID N, F1TYPE L, F2TYPE L, F3TYPE L, F4TYPE L, F5TYPE L, F1NAME C20, F2NAME C20, F3NAME C20, "
     "F4NAME C20, F5NAME C20, F6TYPE L, F7TYPE L, F8TYPE L, F9TYPE L, F6NAME C20, F7NAME C20, "
     "F8NAME C20, F9NAME C20, F10NAME C20, F10TYPE L, UPDATE N, ORGID N, F14TYPE L, F14NAME C20, "
     "CREATION N, DELETEDX L, WINDOWS L, F11TYPE L, F11NAME C20, F12TYPE L, F12NAME C20, F13TYPE L, "
     "F13NAME C20, F15TYPE L, F15NAME C20",
     ""},
    {"company.dbf", "CID", "rcompany.dbf",
     "NAME C80, CONTACT1 C80, PHONE1 C20, PHONE2 C20, FAX C20, ADDR1 C40, ADDR2 C40, CITY C40, "
     "STATE C15, CID N, CONTACT2 C80, EMAIL1 C50, EMAIL2 C50, S1 L, POSTAL C20, COUNTRY C20, S3 L, "
     "LISTID C25, FULLNAME C254, CITY2 C40, STATE2 C15, POSTAL2 C20, COUNTRY2 C20, ADDR3 C40, "
     "ADDR4 C40, FAX2 C20, USEALT L, UPDATE N, ORGID N, CREATION N, DELETEDX L",
     "NAME=UPPER(NAME)"},
    {"wo2", "WID", "rwo.DBF",
     "PID N, WID N, NOTES M, TITLE C60, SECTION C20, LOCATION C20, PF I2, NLINES N, UPDATE N, "
     "ORGID N, CREATION N, DELETEDX L",
     ""},
};

// gtest calls this to print a parameter on failure, so a failing row is reported by its file name
// rather than by the struct's raw bytes.
void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.file;
}

class RecordLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(RecordLayout, MatchesTheLayoutFieldByField)
{
    const Layout& layout = GetParam();
    // schemaFor is given the exact name from the row; the next check then requires the stored
    // fileName to match it with the same case.
    const TableSchema& table = schemaFor(QString::fromLatin1(layout.file));
    EXPECT_EQ(table.fileName, QString::fromLatin1(layout.file));
    EXPECT_EQ(table.key, layout.key);
    EXPECT_EQ(table.referenceFileName, QString::fromLatin1(layout.reference));
    // Field order, names, types and widths all have to match the transcription; a single changed
    // width shows up as one differing string.
    EXPECT_EQ(described(table), list(layout.fields));
    EXPECT_EQ(describedTags(table), list(layout.tags));
}

// gtest test names may hold only letters, digits and underscores, so each dot is replaced:
// "parts.DBF" becomes "parts_DBF", while "wo2" stays as it is.
INSTANTIATE_TEST_SUITE_P(Tables, RecordLayout, ::testing::ValuesIn(kLayouts), [](const auto& info) {
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST(TableSchema, DataTablesComeInTheOrderTheDatabaseIsOpened)
{
    QStringList names;
    for (const TableSchema* table : dataTableSchemas())
        names.append(table->fileName);
    // These are 25 data tables; together with the 6 parameter tables below they make up the 31
    // entries of the count map in the next test.
    EXPECT_EQ(names,
              QStringList({"taxes.DBF",   "markups.DBF",  "bid.dbf",     "fields.dbf",   "cfields.DBF",
                           "mycomp.dbf",  "iproj.dbf",    "iparts.dbf",  "ilabor.dbf",   "parts.DBF",
                           "labor.dbf",   "assy.DBF",     "rates.DBF",   "estnames.dbf", "bidfrmt.dbf",
                           "other.DBF",   "iother.DBF",   "wo1",         "wo2",          "matssum.DBF",
                           "locssum.DBF", "hourssum.DBF", "company.dbf", "projects.dbf", "estimate.dbf"}));
    names.clear();
    for (const TableSchema* table : parametersTableSchemas())
        names.append(table->fileName);
    EXPECT_EQ(names, QStringList(
                         {"params.dbf", "qbsetup.dbf", "eparams.dbf", "cest.DBF", "sorts.DBF", "items.DBF"}));
}

// Field and tag counts of every table, as the layouts give them.
TEST(TableSchema, EveryTableHasItsNumberOfFieldsAndTags)
{
    // Each entry maps a file name to a pair: the number of fields, then the number of tags.
    const std::map<QString, std::pair<int, int>> counts = {
        {"company.dbf", {31, 1}},  {"estnames.dbf", {6, 0}},  {"projects.dbf", {20, 5}},
        {"estimate.dbf", {43, 9}}, {"wo1", {12, 0}},          {"wo2", {12, 0}},
        {"parts.DBF", {26, 10}},   {"labor.dbf", {21, 7}},    {"rates.DBF", {12, 2}},
        {"assy.DBF", {12, 2}},     {"iparts.dbf", {12, 1}},   {"ilabor.dbf", {8, 1}},
        {"bid.dbf", {42, 6}},      {"other.DBF", {17, 2}},    {"iproj.dbf", {17, 1}},
        {"iother.DBF", {8, 1}},    {"bidfrmt.dbf", {76, 0}},  {"mycomp.dbf", {18, 0}},
        {"fields.dbf", {36, 0}},   {"cfields.DBF", {20, 0}},  {"taxes.DBF", {9, 0}},
        {"markups.DBF", {8, 0}},   {"hourssum.DBF", {10, 3}}, {"matssum.DBF", {13, 2}},
        {"locssum.DBF", {11, 2}},  {"params.dbf", {64, 0}},   {"eparams.dbf", {15, 0}},
        {"qbsetup.dbf", {5, 0}},   {"sorts.DBF", {17, 0}},    {"cest.DBF", {48, 0}},
        {"items.DBF", {8, 0}},
    };
    // The loop only visits tables named in the map. Asserting the sizes first makes a table added
    // to the schemas without a row here fail instead of going unchecked.
    ASSERT_EQ(allTableSchemas().size(), counts.size());
    for (const auto& [file, expected] : counts) {
        SCOPED_TRACE(file.toStdString());
        // schemaFor throws std::out_of_range for an unknown name, so a misspelt key in the map
        // stops the test.
        const TableSchema& table = schemaFor(file);
        EXPECT_EQ(int(table.definition.fields.size()), expected.first);
        EXPECT_EQ(int(table.definition.tags.size()), expected.second);
    }
}

TEST(TableSchema, FileNamesAreUniqueWithoutRegardToCaseAndNeverClashWithReferences)
{
    QSet<QString> seen;
    for (const TableSchema& table : allTableSchemas()) {
        // The engine adds ".dbf" to a name without an extension.
        const QString name =
            table.fileName.contains('.') ? table.fileName.toLower() : table.fileName + ".dbf";
        EXPECT_FALSE(seen.contains(name)) << table.fileName.toStdString();
        seen.insert(name);
    }
    // References go into the same set as the table names, so a reference equal to a table's file
    // name fails just as two equal table names do. For example, "rmycomp" is treated as
    // "rmycomp.dbf".
    for (const QString& reference : referenceTableNames()) {
        const QString name = reference.contains('.') ? reference.toLower() : reference + ".dbf";
        EXPECT_FALSE(seen.contains(name)) << reference.toStdString();
        seen.insert(name);
    }
}

TEST(TableSchema, FieldsHaveValidNamesAndWidths)
{
    // The pattern is one uppercase letter followed by at most nine uppercase letters, digits or
    // underscores, which allows ten characters at most.
    static const QRegularExpression validName(QStringLiteral("^[A-Z][A-Z0-9_]{0,9}$"));
    for (const TableSchema& table : allTableSchemas()) {
        SCOPED_TRACE(table.fileName.toStdString());
        std::set<std::string> names;
        // The loop adds every field width to this starting byte, and the total is then held to the
        // record limit.
        int recordLength = 1; // the deletion flag
        for (const FieldDef& field : table.definition.fields) {
            SCOPED_TRACE(field.name);
            EXPECT_TRUE(names.insert(field.name).second) << "field twice";
            EXPECT_TRUE(validName.match(QString::fromStdString(field.name)).hasMatch());
            switch (field.type) {
            case FieldType::Character:
                EXPECT_TRUE(field.width >= 1 && field.width <= 254);
                EXPECT_EQ(field.decimals, 0);
                break;
            case FieldType::Numeric:
                EXPECT_TRUE(field.width >= 1 && field.width <= 20);
                // A numeric field must leave room for the decimal point and at least one digit:
                // with width 12, decimals may be at most 10.
                EXPECT_TRUE(field.decimals == 0 || field.decimals < field.width - 1);
                break;
            case FieldType::Logical:
                EXPECT_EQ(field.width, 1);
                break;
            case FieldType::Date:
                EXPECT_EQ(field.width, 8);
                break;
            case FieldType::Memo:
            case FieldType::Binary:
                // Memo and binary fields are stored as a fixed ten-byte entry in the record.
                EXPECT_EQ(field.width, 10);
                break;
            }
            recordLength += field.width;
        }
        EXPECT_LE(recordLength, 4000); // dBASE IV's record limit
    }
}

TEST(TableSchema, TagsAreOnFieldsOfTheirTable)
{
    // The pattern accepts either UPPER(FIELD), which captures group 2, or a bare FIELD, which
    // captures group 3; any other expression fails the ASSERT below.
    static const QRegularExpression expression(QStringLiteral("^(UPPER\\(([A-Z0-9_]+)\\)|([A-Z0-9_]+))$"));
    for (const TableSchema& table : allTableSchemas()) {
        SCOPED_TRACE(table.fileName.toStdString());
        std::set<std::string> names;
        for (const dbf::TagDef& tag : table.definition.tags) {
            SCOPED_TRACE(tag.name);
            EXPECT_TRUE(names.insert(tag.name).second) << "tag twice";
            EXPECT_LE(tag.name.size(), 10u);
            const auto match = expression.match(QString::fromStdString(tag.expression));
            ASSERT_TRUE(match.hasMatch());
            const std::string upperField = match.captured(2).toStdString();
            // Group 2 is empty for a bare field, so the name falls back to group 3. For example,
            // "UPPER(DESC)" gives DESC from group 2, and "RN" gives RN from group 3.
            const std::string field = upperField.empty() ? match.captured(3).toStdString() : upperField;
            const FieldDef* def = findField(table, field);
            ASSERT_NE(def, nullptr) << "no field " << field;
            if (!upperField.empty()) {
                EXPECT_EQ(def->type, FieldType::Character) << "UPPER() on a field that is not text";
            }
        }
    }
}

// UPDATE and CREATION must hold the stamp (beyond 999,999,999 with milliseconds), ids must hold
// the no-match id 9999999999, and all of them must read as doubles.
TEST(TableSchema, EveryDataTableCarriesTheRecordStampsAndAWideKey)
{
    // Only data tables are checked; the parameters tables are not required to carry stamps or a
    // key.
    for (const TableSchema* table : dataTableSchemas()) {
        SCOPED_TRACE(table->fileName.toStdString());
        for (const char* name : {"UPDATE", "CREATION"}) {
            const FieldDef* field = findField(*table, name);
            ASSERT_NE(field, nullptr) << name;
            EXPECT_EQ(dbf::logicalTypeOf(*field), LogicalType::Float);
            EXPECT_GE(field->decimals, 3);
            // width minus decimals minus one counts the digits before the point. For example,
            // width 20 with 3 decimals leaves 16 digits, which meets the minimum of 10.
            EXPECT_GE(field->width - field->decimals - 1, 10);
        }
        for (const std::string& name : {std::string("ORGID"), table->key}) {
            const FieldDef* field = findField(*table, name);
            ASSERT_NE(field, nullptr) << name;
            EXPECT_EQ(dbf::logicalTypeOf(*field), LogicalType::Float) << name;
            // The decimal point is subtracted only when there are decimals, so width 11 with 0
            // decimals counts as 11 digits. The table's key must name an existing field, or the
            // ASSERT fails.
            EXPECT_GE(field->width - (field->decimals ? field->decimals + 1 : 0), 10) << name;
        }
        const FieldDef* deleted = findField(*table, "DELETEDX");
        ASSERT_NE(deleted, nullptr);
        EXPECT_EQ(deleted->type, FieldType::Logical);
    }
}

TEST(TableSchema, EveryTableButTheQuickBooksScratchTableHasAReference)
{
    for (const TableSchema& table : allTableSchemas()) {
        SCOPED_TRACE(table.fileName.toStdString());
        // items.DBF is the one table allowed to have neither a reference nor a key.
        if (table.fileName == "items.DBF") {
            EXPECT_TRUE(table.referenceFileName.isEmpty());
            EXPECT_TRUE(table.key.empty());
            continue;
        }
        ASSERT_FALSE(table.referenceFileName.isEmpty());
        // schemaForReference maps a reference name back to a single schema. Tables that share a
        // reference are therefore compared with whichever schema that lookup returns: for rwo.DBF
        // this is wo1, so wo2 must match wo1.
        const TableSchema* carried = schemaForReference(table.referenceFileName);
        ASSERT_NE(carried, nullptr);
        // Tables sharing a reference must share the structure it defines.
        EXPECT_EQ(described(*carried), described(table));
        EXPECT_EQ(describedTags(*carried), describedTags(table));
    }
    const QStringList references = referenceTableNames();
    // Of the 31 tables, items.DBF has no reference, and wo1 and wo2 share rwo.DBF, which leaves 29
    // names.
    EXPECT_EQ(references.size(), 29);
    EXPECT_TRUE(references.contains("rwo.DBF"));
    EXPECT_TRUE(references.contains("rmycomp"));
    // Reference lookup ignores case ("RWO.dbf" finds rwo.DBF), and the next line shows that
    // "rmycomp", which has no extension, is found as "rmycomp.dbf".
    EXPECT_EQ(schemaForReference(u"RWO.dbf")->fileName, "wo1");
    EXPECT_EQ(schemaForReference(u"rmycomp.dbf")->fileName, "mycomp.dbf");
}

TEST(TableSchema, LookupIgnoresCaseAndTheDefaultExtension)
{
    EXPECT_EQ(schemaFor(u"PARTS.dbf").fileName, "parts.DBF");
    EXPECT_EQ(schemaFor(u"Estimate.dbf").fileName, "estimate.dbf");
    EXPECT_EQ(schemaFor(u"WO1.DBF").fileName, "wo1");
    EXPECT_EQ(schemaFor(u"wo2").fileName, "wo2");
    EXPECT_EQ(schemaFor(u"params.dbf").database, Database::Parameters);
    // Table lookup ignores case on both the name and the extension.
    EXPECT_EQ(schemaFor(u"parts").fileName, "parts.DBF"); // the engine opens "parts" as parts.dbf
    // A reference name is not a table name: findSchema returns null for it rather than the table
    // it belongs to.
    EXPECT_EQ(findSchema(u"rparts.dbf"), nullptr);
    // Unlike findSchema, schemaFor throws for an unknown name instead of returning null.
    EXPECT_THROW(schemaFor(u"nosuch.dbf"), std::out_of_range);
}

} // namespace
} // namespace costrel::data
