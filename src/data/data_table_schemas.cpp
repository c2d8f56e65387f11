// The 25 tables of the data database, in the order the database is opened.
#include "data/schema_fields.h"

namespace costrel::data::schema {
namespace {

// Every table built here belongs to the data database. The key names the id field; each Step in
// the change tracking uses the same key for its kind. Tags default to none.
TableSchema table(const char* fileName, const char* key, const char* reference, std::vector<FieldDef> fields,
                  std::vector<TagDef> tags = {})
{
    return {fileName, Database::Data, key, reference, {std::move(fields), std::move(tags)}};
}

// Tax setup records keyed by IDV. ETAXI sits beside INCMARKUP here; markups carry OTAXI instead.
// No tags.
TableSchema taxes()
{
    return table("taxes.DBF", "IDV", "rtaxes.DBF",
                 {whole("IDV"), text("DESC", 80), real("PRICE"), whole("ETAXI"), update(), orgId(),
                  creation(), deletedX(), logical("INCMARKUP")});
}

// Same layout as taxes without INCMARKUP and with OTAXI in place of ETAXI. Other items store both
// indexes, and their detail text reads them.
TableSchema markups()
{
    return table("markups.DBF", "IDV", "rmarkups.DBF",
                 {whole("IDV"), text("DESC", 80), real("PRICE"), whole("OTAXI"), update(), orgId(),
                  creation(), deletedX()});
}

// Forty-two fields. The six tags cover DESC (upperTag), DATE, the customer link CID, BIDID, and
// the pair SDATE and ADATE. ADATE is declared with stamp() as in the estimates table, and SDATE is
// 50 characters of text.
TableSchema bid()
{
    return table(
        "bid.dbf", "BIDID", "rbid.DBF",
        {
            whole("BIDID"),
            text("TEXT1", 240),
            text("TEXT2", 240),
            text("TEXT3", 240),
            text("TEXT4", 240),
            text("TEXT5", 240),
            text("TEXT6", 240),
            text("DESC", 80),
            date("DATE"),
            text("TITLE", 20),
            text("SIG1", 80),
            text("SIG2", 80),
            memo("PDESC"),
            real("GTOTAL"),
            whole("CID"),
            smallInt("BDPF"),
            logical("S3"),
            logical("NEW"),
            real("TAX1"),
            real("TAX2"),
            real("TAX3"),
            text("DTAX1", 80),
            text("DTAX2", 80),
            text("DTAX3", 80),
            text("TEXT7", 240),
            memo("TERMS"),
            smallInt("TAXCODE1"),
            smallInt("TAXCODE2"),
            smallInt("TAXCODE3"),
            real("BIDNO"),
            real("BIDCN"),
            logical("S4"),
            whole("BIDFID"),
            update(),
            orgId(),
            real("TAXR1"),
            real("TAXR2"),
            real("TAXR3"),
            creation(),
            deletedX(),
            stamp("ADATE"),
            text("SDATE", 50),
        },
        {upperTag("DESC", "DESC"), tag("DATE"), tag("CID"), tag("BIDID"), tag("SDATE"), tag("ADATE")});
}

// Fifteen TYPE and NAME pairs, each NAME 20 characters. They are not declared in number order:
// F10TYPE follows F10NAME, and pairs 11 to 15 come after the common fields. Keyed by FLDSID, no
// tags.
TableSchema fields()
{
    return table("fields.dbf", "FLDSID", "rfields.dbf",
                 {
                     whole("FLDSID"),
                     logical("F1TYPE"),
                     logical("F2TYPE"),
                     logical("F3TYPE"),
                     logical("F4TYPE"),
                     logical("F5TYPE"),
                     text("F1NAME", 20),
                     text("F2NAME", 20),
                     text("F3NAME", 20),
                     text("F4NAME", 20),
                     text("F5NAME", 20),
                     logical("F6TYPE"),
                     logical("F7TYPE"),
                     logical("F8TYPE"),
                     logical("F9TYPE"),
                     text("F6NAME", 20),
                     text("F7NAME", 20),
                     text("F8NAME", 20),
                     text("F9NAME", 20),
                     text("F10NAME", 20),
                     logical("F10TYPE"),
                     update(),
                     orgId(),
                     logical("F14TYPE"),
                     text("F14NAME", 20),
                     creation(),
                     deletedX(),
                     logical("WINDOWS"),
                     logical("F11TYPE"),
                     text("F11NAME", 20),
                     logical("F12TYPE"),
                     text("F12NAME", 20),
                     logical("F13TYPE"),
                     text("F13NAME", 20),
                     logical("F15TYPE"),
                     text("F15NAME", 20),
                 });
}

// Ten cost-basis text fields of 20 characters (the tenth is spelled COSTBAS10) and five DEFAULT
// fields, keyed by COSTID. The key comes after the first twelve text fields.
TableSchema costFields()
{
    return table("cfields.DBF", "COSTID", "rcfields.DBF",
                 {
                     text("COSTBASIS1", 20),
                     text("COSTBASIS2", 20),
                     text("COSTBASIS3", 20),
                     text("COSTBASIS4", 20),
                     text("COSTBASIS5", 20),
                     text("COSTBASIS6", 20),
                     text("DEFAULT1", 20),
                     text("DEFAULT2", 20),
                     text("DEFAULT3", 20),
                     text("DEFAULT4", 20),
                     text("DEFAULT5", 20),
                     text("COSTBASIS7", 20),
                     whole("COSTID"),
                     text("COSTBASIS8", 20),
                     text("COSTBASIS9", 20),
                     text("COSTBAS10", 20),
                     update(),
                     orgId(),
                     creation(),
                     deletedX(),
                 });
}

// A single layout for the user's own company, keyed by CID like the customers table. The change
// tracking flushes it under the same key field name.
TableSchema myCompany()
{
    return table("mycomp.dbf", "CID", "rmycomp",
                 {
                     whole("CID"),
                     orgId(),
                     text("MYCOMPY", 100),
                     text("MYADDR1", 35),
                     text("MYADDR2", 35),
                     text("MYCITY", 35),
                     text("MYSTATE", 15),
                     text("MYPHONE", 25),
                     text("MYFAX", 25),
                     text("MYEMAIL", 40),
                     text("MYURL", 50),
                     text("MYPOSTAL", 12),
                     text("MYCNTRY", 20),
                     update(),
                     creation(),
                     deletedX(),
                     memo("TERMS"),
                     text("MYCONTACT", 20),
                 });
}

// Links a bid (BIDID) to an estimate (PID) and holds the cost, markup and tax figures of that
// pairing. The BIDID tag serves reading the estimates of one bid.
TableSchema bidEstimateLinks()
{
    return table("iproj.dbf", "IPID", "riproj.dbf",
                 {whole("IPID"), whole("BIDID"), whole("PID"), update(), orgId(), real("MATCOST"),
                  real("LABORCOST"), real("MATMRKUP"), real("LABORMRKUP"), real("TAX1"), real("TAX2"),
                  real("TAX3"), smallInt("TAXCODE1"), smallInt("TAXCODE2"), smallInt("TAXCODE3"), creation(),
                  deletedX()},
                 {tag("BIDID")});
}

// Parts of an assembly: the ASSYID and PARTID link with quantity and length (feet, inches, meters,
// LENGTH), tagged by ASSYID to read one assembly's parts.
TableSchema assemblyParts()
{
    return table("iparts.dbf", "IPARTID", "riparts.DBF",
                 {whole("ASSYID"), whole("PARTID"), whole("IPARTID"), real("QTY"), real("FEET"),
                  real("INCHES"), real("METERS"), update(), orgId(), creation(), deletedX(), real("LENGTH")},
                 {tag("ASSYID")});
}

// Labor of an assembly: the ASSYID and LABORID link with HOURS, tagged by ASSYID like its parts
// counterpart.
TableSchema assemblyLabor()
{
    return table("ilabor.dbf", "ILABORID", "rilabor.DBF",
                 {whole("ASSYID"), whole("LABORID"), whole("ILABORID"), real("HOURS"), update(), orgId(),
                  creation(), deletedX()},
                 {tag("ASSYID")});
}

// The parts list. TYPE, TYPESTR and PARTID feed the cost-basis text, where part id 0 shows
// "unknown". CODE is 20 characters, the same as MaxSectionCopyCount. Ten tags: two over VENDOR
// (BVENDOR carries the extra true flag), two over CODE (BCODE through tagOn, also flagged), plus
// PRICE, DESC, TYPE, WEIGHTPER, ORDER and RN.
TableSchema parts()
{
    return table("parts.DBF", "PARTID", "rparts.dbf",
                 {
                     text("DESC", 60),
                     text("CODE", 20),
                     smallInt("TYPE"),
                     real("PRICE"),
                     real("WEIGHTPER"),
                     logical("S1"),
                     logical("S2"),
                     whole("PARTID"),
                     logical("S3"),
                     text("VENDOR", 60),
                     text("ITEMLID", 35),
                     whole("ORDER"),
                     whole("RN"),
                     logical("ACTIVE"),
                     update(),
                     orgId(),
                     creation(),
                     deletedX(),
                     logical("METRIC"),
                     smallInt("TTYPE"),
                     smallInt("LENTYPE"),
                     smallInt("VOLTYPE"),
                     smallInt("WEITYPE"),
                     logical("MARKUP"),
                     text("TYPESTR", 20),
                     logical("S4"),
                 },
                 {upperTag("BVENDOR", "VENDOR", true), upperTag("VENDOR", "VENDOR"), tag("PRICE"),
                  upperTag("DESC", "DESC"), tagOn("BCODE", "CODE", true), tag("CODE"), tag("TYPE"),
                  tag("WEIGHTPER"), tag("ORDER"), tag("RN")});
}

// Labor items. RATEID is the key the labor grids use to find their rate in the rates table, while
// RATE is also stored on the item itself. Seven tags, with BCODE and CODE both over CODE as in the
// parts table.
TableSchema labor()
{
    return table(
        "labor.dbf", "LABORID", "rlabor.dbf",
        {
            text("DESC", 60), text("CODE", 20), whole("RATEID"),   real("HOURS"),    logical("S1"),
            logical("S2"),    whole("LABORID"), logical("S3"),     text("SUBC", 60), text("ITEMLID", 35),
            whole("ORDER"),   whole("RN"),      logical("ACTIVE"), update(),         orgId(),
            logical("S4"),    creation(),       deletedX(),        real("RATE"),     logical("MARKUP"),
            logical("S5"),
        },
        {tag("RN"), tag("ORDER"), tagOn("BCODE", "CODE", true), tag("CODE"), tag("HOURS"),
         upperTag("DESC", "DESC"), upperTag("SUBC", "SUBC")});
}

// Assemblies keyed by ASSYID, the id that the assembly parts and labor tables and estimate lines
// point back to.
TableSchema assemblies()
{
    return table("assy.DBF", "ASSYID", "rassy.dbf",
                 {whole("ASSYID"), text("CODE", 20), text("DESC", 60), logical("S1"), logical("S2"),
                  text("ITEMLID", 35), whole("COUNT"), update(), orgId(), logical("S3"), creation(),
                  deletedX()},
                 // The assembly list sorts by DESC as typed, not upper-cased.
                 {tag("DESC"), tag("CODE")});
}

// Labor rates keyed by RATEID. RATE is the value the labor grids show, to four decimals.
TableSchema rates()
{
    return table("rates.DBF", "RATEID", "rrates.DBF",
                 {text("DESC", 60), real("RATE"), whole("RATEID"), logical("S1"), logical("S2"),
                  logical("S3"), logical("S4"), update(), orgId(), logical("S5"), creation(), deletedX()},
                 {upperTag("DESC", "DESC"), tag("RATE")});
}

// Estimators keyed by PID, the same key name the estimates table uses; NAME is 80 characters, the
// width of ESTNAME on an estimate.
TableSchema estimators()
{
    return table("estnames.dbf", "PID", "restnames.dbf",
                 {whole("PID"), text("NAME", 80), update(), orgId(), creation(), deletedX()});
}

// Bid templates. Forty-three layout and text fields come first, then the font groups, then nine
// common fields.
TableSchema bidTemplates()
{
    std::vector<FieldDef> fields = {
        blob("IMAGE"),       logical("IMAGEP"),    smallInt("CNTOP"),   smallInt("CNLEFT"),
        smallInt("BTTOP"),   smallInt("BTLEFT"),   smallInt("CLTOP"),   smallInt("CLLEFT"),
        smallInt("LOGOTOP"), smallInt("LOGOLEFT"), smallInt("SCALE"),   logical("COLOR"),
        logical("USELOGO"),  smallInt("SIGTOP"),   smallInt("SIGLEFT"), logical("INCTOPL"),
        logical("INCBOTL"),  text("TEXT1", 240),   text("TEXT2", 240),  text("TEXT3", 240),
        text("TEXT4", 240),  text("TEXT5", 240),   text("TEXT6", 240),  text("CCC", 240),
        text("SIG1", 80),    text("SIG2", 80),     text("TITLE", 20),   whole("BIDFID"),
        logical("SET"),      logical("NEW"),       text("TEXT7", 240),  memo("TERMS"),
        smallInt("BTHEI"),   smallInt("TRLEFT"),   smallInt("TRTOP"),   smallInt("TRHEI"),
        smallInt("BTWEI"),   smallInt("STYLE"),    logical("OUTLINE"),  logical("SINGLE"),
        smallInt("TRWEI"),   logical("ROUNDUP"),   logical("BOLDPROJ"),
    };
    // Six font groups of four fields each, named by group number.
    static const char* const fontFields[6][4] = {
        {"F1NAME", "F1STYLE", "F1SIZE", "F1COLOR"}, {"F2NAME", "F2STYLE", "F2SIZE", "F2COLOR"},
        {"F3NAME", "F3STYLE", "F3SIZE", "F3COLOR"}, {"F4NAME", "F4STYLE", "F4SIZE", "F4COLOR"},
        {"F5NAME", "F5STYLE", "F5SIZE", "F5COLOR"}, {"F6NAME", "F6STYLE", "F6SIZE", "F6COLOR"},
    };
    // Appends group by group, so all four F1 fields come before the F2 fields. Names are
    // 45-character text, style and size small integers, colour a whole number.
    for (const auto& font : fontFields) {
        fields.push_back(text(font[0], 45));
        fields.push_back(smallInt(font[1]));
        fields.push_back(smallInt(font[2]));
        fields.push_back(whole(font[3]));
    }
    // BIDFID2 in this trailing group is the key, although BIDFID also appears earlier in the
    // layout.
    for (FieldDef field : {text("DESC", 80), whole("BIDFID2"), update(), orgId(), creation(), deletedX(),
                           memo("IMAGET"), whole("IMAGELEN"), whole("IMAGEELEN")})
        fields.push_back(std::move(field));
    // No view orders templates by a tag; the template list is read in record order.
    return table("bidfrmt.dbf", "BIDFID2", "Rbidfrmt.dbf", std::move(fields));
}

// Other items. TYPE 0 to 4 selects the type name; UNTAX, LABOR, ETAXI and OTAXI select the detail
// text. Tagged by TYPE and DESC.
TableSchema otherItems()
{
    return table("other.DBF", "OTHERID", "rother.DBF",
                 {whole("OTHERID"), text("DESC", 80), real("QTY"), real("PRICE"), smallInt("TYPE"),
                  logical("LABOR"), logical("UNTAX"), smallInt("ETAXI"), smallInt("OTAXI"), logical("EPIGGY"),
                  logical("OPIGGY"), real("HOURS"), text("ITEMLID", 35), update(), orgId(), creation(),
                  deletedX()},
                 {tag("TYPE"), upperTag("DESC", "DESC")});
}

// Links an other item (OTHERID) to a bid (BIDID) with the quantity used there, tagged by BIDID.
TableSchema bidOtherLinks()
{
    return table("iother.DBF", "IOTHERID", "riother.DBF",
                 {whole("BIDID"), whole("IOTHERID"), whole("OTHERID"), update(), orgId(), real("QTY"),
                  creation(), deletedX()},
                 {tag("BIDID")});
}

// Section notes (wo1) and location notes (wo2) share one layout and one reference copy.
TableSchema notes(const char* fileName)
{
    // The file name is passed through unchanged, while both note files name rwo.DBF as their
    // reference copy. SECTION and LOCATION are 20 characters here but 40 in estimate items.
    return table(fileName, "WID", "rwo.DBF",
                 {whole("PID"), whole("WID"), memo("NOTES"), text("TITLE", 60), text("SECTION", 20),
                  text("LOCATION", 20), smallInt("PF"), whole("NLINES"), update(), orgId(), creation(),
                  deletedX()});
}

// Per-bid section totals keyed by MATSID, with material and labor sums, hours and two tax amounts.
// Tags are MATSDESC, then MATSSUM.
TableSchema sectionSums()
{
    return table("matssum.DBF", "MATSID", "rmatssum.DBF",
                 {real("MATSSUM"), text("MATSDESC", 60), whole("MATSID"), real("LABORSUM"), whole("BIDID"),
                  real("HOURS"), logical("NEW"), update(), orgId(), real("MTAXAMT"), real("LTAXAMT"),
                  creation(), deletedX()},
                 {tag("MATSDESC"), tag("MATSSUM")});
}

// The location counterpart has the same fields minus MTAXAMT and LTAXAMT, and puts its MATSSUM tag
// first.
TableSchema locationSums()
{
    return table("locssum.DBF", "MATSID", "rlocssum.dbf",
                 {real("MATSSUM"), text("MATSDESC", 60), whole("MATSID"), real("LABORSUM"), whole("BIDID"),
                  real("HOURS"), logical("NEW"), update(), orgId(), creation(), deletedX()},
                 {tag("MATSSUM"), tag("MATSDESC")});
}

// Per-bid hour totals by rate, keyed by HOURSID, tagged by RATEDESC, HOURSSUM and RATE.
TableSchema rateSums()
{
    return table("hourssum.DBF", "HOURSID", "rhourssum.DBF",
                 {real("HOURSSUM"), real("RATE"), text("RATEDESC", 60), whole("HOURSID"), whole("BIDID"),
                  logical("NEW"), update(), orgId(), creation(), deletedX()},
                 {tag("RATEDESC"), tag("HOURSSUM"), tag("RATE")});
}

// Customers keyed by CID, the field estimates use to point at one. The 80-character NAME matches
// the width of the projects grid's customer column. A second address set (CITY2 through COUNTRY2,
// ADDR3, ADDR4, FAX2) sits beside USEALT. The only tag is NAME.
TableSchema customers()
{
    return table("company.dbf", "CID", "rcompany.dbf",
                 {
                     text("NAME", 80),
                     text("CONTACT1", 80),
                     text("PHONE1", 20),
                     text("PHONE2", 20),
                     text("FAX", 20),
                     text("ADDR1", 40),
                     text("ADDR2", 40),
                     text("CITY", 40),
                     text("STATE", 15),
                     whole("CID"),
                     text("CONTACT2", 80),
                     text("EMAIL1", 50),
                     text("EMAIL2", 50),
                     logical("S1"),
                     text("POSTAL", 20),
                     text("COUNTRY", 20),
                     logical("S3"),
                     text("LISTID", 25),
                     text("FULLNAME", 254),
                     text("CITY2", 40),
                     text("STATE2", 15),
                     text("POSTAL2", 20),
                     text("COUNTRY2", 20),
                     text("ADDR3", 40),
                     text("ADDR4", 40),
                     text("FAX2", 20),
                     logical("USEALT"),
                     update(),
                     orgId(),
                     creation(),
                     deletedX(),
                 },
                 {upperTag("NAME", "NAME")});
}

// Estimates (projects) keyed by PID. Each points at a customer by CID and holds the ids of its
// labor and material markup and of three taxes of each. Tagged by DATE, ESTNAME, CID, DESC and
// ADATE.
TableSchema estimates()
{
    return table("projects.dbf", "PID", "Rproject.DBF",
                 {whole("CID"), whole("PID"), text("DESC", 60), date("DATE"), logical("S1"),
                  text("ESTNAME", 80), update(), orgId(), creation(), deletedX(), whole("LMARKUPID"),
                  whole("LTAXID1"), whole("LTAXID2"), whole("LTAXID3"), whole("MMARKUPID"), whole("MTAXID1"),
                  whole("MTAXID2"), whole("MTAXID3"),
                  // ADATE holds an update stamp (the "Date" order follows it), hence the stamp width.
                  stamp("ADATE"), text("SDATE", 50)},
                 {tag("DATE"), tag("ESTNAME"), tag("CID"), upperTag("DESC", "DESC"), tag("ADATE")});
}

// Estimate lines keyed by ESTID and tied to their estimate by PID. ISPART chooses part or labor
// costing. S4 with S5 clear marks an assembly header, whose cost can come from ASSYID's members.
// LENTYPE is declared whole but read as a number. Nine tags.
TableSchema estimateItems()
{
    return table("estimate.dbf", "ESTID", "Rest.DBF",
                 {
                     whole("PID"),
                     text("CODE", 20),
                     real("FEET"),
                     real("INCHES"),
                     logical("ISPART"),
                     real("QTY"),
                     text("DESC", 60),
                     real("WEIGHTPER"),
                     real("HOURS"),
                     smallInt("TYPE"),
                     logical("S1"),
                     real("METERS"),
                     whole("PARTID"),
                     whole("LABORID"),
                     real("RATE"),
                     real("PRICE"),
                     whole("ESTID"),
                     text("SECTION", 40),
                     text("LOCATION", 40),
                     logical("S3"),
                     text("VENDOR", 60),
                     text("ASSY", 40),
                     whole("ORDER"),
                     update(),
                     orgId(),
                     creation(),
                     deletedX(),
                     real("ADJHOURS"),
                     real("ADJPRICE"),
                     real("ADJWEIGHT"),
                     logical("MARKUP"),
                     real("MRATE"),
                     logical("OUTOFDATE"),
                     real("TOTAL"),
                     text("TYPESTR", 20),
                     real("LENGTH"),
                     smallInt("TTYPE"),
                     whole("LENTYPE"),
                     whole("WEITYPE"),
                     whole("VOLTYPE"),
                     logical("S4"),
                     logical("S5"),
                     whole("ASSYID"),
                 },
                 {tag("CODE"), tag("TYPE"), tag("SECTION"), upperTag("LOCATION", "LOCATION"),
                  upperTag("DESC", "DESC"), upperTag("VENDOR", "VENDOR"), tag("QTY"), tag("ASSY"),
                  tag("ORDER")});
}

} // namespace

// Twenty-five schemas; the two note tables come from one builder with file names "wo1" and "wo2".
std::vector<TableSchema> dataTables()
{
    return {taxes(),        markups(),          bid(),           fields(),        costFields(),
            myCompany(),    bidEstimateLinks(), assemblyParts(), assemblyLabor(), parts(),
            labor(),        assemblies(),       rates(),         estimators(),    bidTemplates(),
            otherItems(),   bidOtherLinks(),    notes("wo1"),    notes("wo2"),    sectionSums(),
            locationSums(), rateSums(),         customers(),     estimates(),     estimateItems()};
}

} // namespace costrel::data::schema
