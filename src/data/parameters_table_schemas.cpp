// The option and scratch tables of the parameters database, in the order they are opened.
#include "data/schema_fields.h"

namespace costrel::data::schema {
namespace {

// Every schema below goes through here, so each one is bound to Database::Parameters; the key and
// reference file names pass through as given, empty where a table has none.
TableSchema table(const char* fileName, const char* key, const char* reference, std::vector<FieldDef> fields)
{
    // None of these tables carries an index tag: no component orders them.
    return {fileName, Database::Parameters, key, reference, {std::move(fields), {}}};
}

// The field order here is the stored order of params.dbf, and the binding list in
// program_options.cpp follows it name for name, so a field added here belongs at the same position
// there.
TableSchema programOptions()
{
    // The record is built in three runs: this fixed head, then the colour fields, then the tail.
    // That places the colours between USEPOSTAL and FOLDER in the stored layout.
    std::vector<FieldDef> fields = {
        whole("CID"),          whole("PID"),         text("PASSWORD", 100), whole("COUNT1"),
        whole("COUNT2"),       smallInt("PAPERSZ"),  smallInt("PAPERO"),    orgId(),
        date("RIDATE1"),       whole("PAGE"),        smallInt("TAX"),       text("SUBTITLE1", 60),
        text("SUBTITLE2", 60), text("WOTITLE", 100), logical("RTS"),        logical("SSN"),
        logical("RTL"),        logical("SLN"),       logical("SMT"),        logical("SLT"),
        logical("PE"),         logical("SCA"),       logical("SPPM"),       logical("SPPL"),
        whole("MYZIP5"),       whole("MYZIP6"),      logical("USEPOSTAL"),
    };
    // Colours are 32-bit Windows colour values; system colours are stored negative.
    for (const char* colour :
         {"CBACK1", "CBACK2", "CEST1", "CEST2", "CCUST1", "CCUST2", "CPROJ1", "CPROJ2", "CPARTS1", "CPARTS2",
          "CASSY1", "CASSY2", "CLABOR1", "CLABOR2", "COTHER1", "COTHER2", "CBID1", "CBID2"})
        fields.push_back(whole(colour));
    // Elements of an initializer_list are const, so each FieldDef is taken by value and that copy
    // is moved into the vector.
    for (FieldDef field : {
             real("FOLDER"),       real("FILES"),         smallInt("PF"),        logical("SF2"),
             logical("SF3"),       logical("SF4"),        logical("SF5"),        logical("SF6"),
             logical("IFIS"),      text("BUDIR", 254),    text("RSDIR", 254),    logical("SINGULAR"),
             logical("ORGIDEXTS"), logical("ECONSOLE"),   smallInt("BIDNOTYPE"), real("BIDNO"),
             logical("ESYNC"),     text("USERNAME", 100), text("UUID", 40),
         })
        fields.push_back(std::move(field));
    // params.dbf has no key field, hence the empty key; rparams.DBF is passed as its reference
    // file name.
    return table("params.dbf", "", "rparams.DBF", std::move(fields));
}

// No single place lists the whole record; the fields are those the program reads and writes.
TableSchema quickBooksOptions()
{
    return table(
        "qbsetup.dbf", "", "rqbsetup.dbf",
        {text("CPATH", 254), logical("USEGROUP"), smallInt("MATCH"), smallInt("USCAN"), logical("OPT1")});
}

// A key-less record of mail settings: all texts are 60 wide except EMAILPT at 160, and the rest
// are small integers and logicals.
TableSchema mailOptions()
{
    return table("eparams.dbf", "", "reparams.dbf",
                 {text("EMAILH", 60), text("EMAILUID", 60), text("EMAILFR", 60), text("EMAILRP", 60),
                  smallInt("EMAILFS"), smallInt("EMAILTF"), smallInt("EMLEFT"), smallInt("EMTOP"),
                  text("EMAILPW", 60), logical("EMAILUA"), text("EMAILLI", 60), text("EMAILPT", 160),
                  logical("EMAILUO"), smallInt("EMAILAT"), smallInt("EMAILPRT")});
}

// The sort orders address these fields by their 1-based position, so the order is part of the
// contract with sorts.DBF.
TableSchema estimateCopy()
{
    // CESTID, the key, stands at position 17, and a sort on DESC refers to position 7. Inserting
    // or moving a field before a position shifts every field after it.
    return table("cest.DBF", "CESTID", "rcest.DBF",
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
                     whole("CESTID"),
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
                     logical("APPRVD"),
                     logical("S4"),
                     logical("S5"),
                     real("CWEIGHT"),
                     real("CLENGTH"),
                     real("CCOST"),
                     whole("ESTID"),
                     whole("LENTYPE"),
                     whole("WEITYPE"),
                     whole("VOLTYPE"),
                     whole("ASSYID"),
                 });
}

// Four sort levels are kept in parallel groups: SOn and AFn texts of widths 3 and 20, and a small
// integer SFn. SORTID is the key.
TableSchema sortOrders()
{
    return table("sorts.DBF", "SORTID", "rsorts.DBF",
                 {text("NAME", 15), text("SO1", 3), text("AF1", 20), text("SO2", 3), text("AF2", 20),
                  text("SO3", 3), text("AF3", 20), text("SO4", 3), text("AF4", 20), smallInt("SF1"),
                  smallInt("SF2"), smallInt("SF3"), smallInt("SF4"), text("ONAME", 15), whole("SORTID"),
                  update(), orgId()});
}

TableSchema quickBooksMatchItems()
{
    // A scratch list rebuilt for each export: no key and no reference copy.
    return table("items.DBF", "", "",
                 {text("DESC", 80), real("AMOUNT"), real("MARKUP"), real("QTY"), logical("ZEROTAX"),
                  logical("ISLABOR"), logical("MATCHED"), logical("GMATCH")});
}

} // namespace

// Each call builds fresh schemas and caches nothing, so a caller may keep or change the returned
// vector.
std::vector<TableSchema> parametersTables()
{
    return {programOptions(), quickBooksOptions(), mailOptions(),
            estimateCopy(),   sortOrders(),        quickBooksMatchItems()};
}

} // namespace costrel::data::schema
