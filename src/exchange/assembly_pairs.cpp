/*
 * Builds assemblies from labor items paired with catalog parts. A first pass indexes the live
 * parts by description and vendor; a second pass looks up each live labor item by description and
 * subcontractor. On a match whose code no live assembly has, it writes one assembly row, one part
 * line and one labor line. All five tables are wrapped in ImportTarget, and the three written ones
 * are stamped before each assembly and finished once after the loop.
 */
#include "exchange/assembly_pairs.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "exchange/import_target.h"

#include <QHash>

namespace costrel::exchange {

namespace {

// What a labor item needs from its part: PARTID for the part line, and TYPE, which picks FEET or
// METERS.
struct PairedPart {
    std::int64_t id = 0;
    int type = 0;
};

QString pairKey(const QString& description, const QString& vendor)
{
    // The newline keeps the split between the two in the key, so description "AB" with vendor "C"
    // and "A" with "BC" give different keys.
    return description + u'\n' + vendor;
}

// The live parts by description and vendor; the first in file order stays.
QHash<QString, PairedPart> partsByDescription(ImportTarget& parts)
{
    dbf::Table& table = parts.row();
    const std::vector<int> wanted{table.field("DESC"), table.field("VENDOR"), table.field("PARTID"),
                                  table.field("TYPE"), table.field("DELETEDX")};
    std::vector<dbf::FieldValue> values;
    QHash<QString, PairedPart> found;
    for (int recno = 1; recno <= table.recordCount(); ++recno) {
        table.read(recno);
        table.readValues(wanted, values);
        // A part counts only when neither the record's deletion mark nor its DELETEDX field
        // (values[4], by the order of wanted) is set.
        if (!table.isDeleted() && !values[4].boolean)
            keepFirst(found, pairKey(values[0].text, values[1].text),
                      PairedPart{values[2].integer, static_cast<int>(values[3].integer)});
    }
    return found;
}

// The first 20 characters with a to z raised; other letters stay as they are.
QString assemblyCodeOf(const QString& description)
{
    // A shorter description stays whole, so "conduit 3/4 in" gives "CONDUIT 3/4 IN".
    QString code = description.left(20);
    for (QChar& c : code)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return code;
}

} // namespace

int AddAssembliesFromPairs(data::MainState& state, data::TEstimateData& data)
{
    ImportTarget parts(state, data.PartsTable4, "", "PARTID");
    ImportTarget labor(state, data.LaborTable4, "", "LABORID");
    ImportTarget assemblies(state, data.AssyTable2, "CODE", "ASSYID");
    ImportTarget partLines(state, data.IPartsTable2, "", "IPARTID");
    ImportTarget laborLines(state, data.ILaborTable2, "", "ILABORID");
    // The index is built once before the labor pass, so parts added later are not paired.
    const QHash<QString, PairedPart> pairs = partsByDescription(parts);

    dbf::Table& items = labor.row();
    const std::vector<int> wanted{items.field("DESC"), items.field("SUBC"), items.field("LABORID"),
                                  items.field("DELETEDX")};
    std::vector<dbf::FieldValue> values;
    int added = 0;
    const int count = items.recordCount();
    for (int recno = 1; recno <= count; ++recno) {
        items.read(recno);
        items.readValues(wanted, values);
        // values[3] is DELETEDX; items whose deletion mark or DELETEDX is set are passed over just
        // as parts are.
        if (items.isDeleted() || values[3].boolean)
            continue;
        const QString description = values[0].text;
        const auto part = pairs.constFind(pairKey(description, values[1].text));
        if (part == pairs.constEnd())
            continue;
        const QString code = assemblyCodeOf(description);
        // A live assembly with this code, from an earlier run or an earlier pair in this pass,
        // means the pair is passed over.
        if (assemblies.findLive(code) != 0)
            continue;

        // One stamp per assembly, so its row and both of its lines carry the same update time.
        const double now = data::CurrentUpdateStamp(state.NoDaylightSaving);
        for (ImportTarget* target : {&assemblies, &partLines, &laborLines})
            target->setRowStamp(now);
        assemblies.openRow(code);
        assemblies.setText("DESC", description);
        assemblies.row().setInteger("COUNT", 1);
        assemblies.postRow();
        ++added;

        partLines.openNewRow();
        dbf::Table& line = partLines.row();
        // currentId is read after postRow, which links both lines to the assembly just posted.
        line.setInteger("ASSYID", assemblies.currentId());
        line.setInteger("PARTID", part->id);
        line.setNumber("QTY", 1);
        // TYPE 0 or 1 gives one foot, and TYPE 3 or 4 gives one meter; any other type leaves FEET
        // and METERS both at 0.
        line.setNumber("FEET", part->type == 0 || part->type == 1 ? 1 : 0);
        line.setNumber("INCHES", 0);
        line.setNumber("METERS", part->type == 3 || part->type == 4 ? 1 : 0);
        partLines.postRow();

        laborLines.openNewRow();
        laborLines.row().setInteger("ASSYID", assemblies.currentId());
        laborLines.row().setInteger("LABORID", values[2].integer);
        laborLines.row().setNumber("HOURS", 1);
        laborLines.postRow();
    }
    // Only the three written targets are finished; the parts and labor targets are only read.
    for (ImportTarget* target : {&assemblies, &partLines, &laborLines})
        target->finish();
    return added;
}

} // namespace costrel::exchange
