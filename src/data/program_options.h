#pragma once

// The program options: the single record of params.dbf, read and written through ParamsTable.
// Start-up reads the whole record once; each operation writes back only the fields it changed, in
// one edit, so that two operations never overwrite each other's fields with stale copies.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

// Members are named after the fields. Float fields are doubles, Smallint fields ints; a blank field
// reads as 0, false, an empty text or an invalid date.
struct ProgramOptions {
    double CID = 0;
    double PID = 0;
    QString PASSWORD;
    double COUNT1 = 0;
    double COUNT2 = 0;
    int PAPERSZ = 0;
    int PAPERO = 0;
    double ORGID = 0;
    QDate RIDATE1;
    double PAGE = 0;
    int TAX = 0;
    QString SUBTITLE1;
    QString SUBTITLE2;
    QString WOTITLE;
    bool RTS = false;
    bool SSN = false;
    bool RTL = false;
    bool SLN = false;
    bool SMT = false;
    bool SLT = false;
    bool PE = false;
    bool SCA = false;
    bool SPPM = false;
    bool SPPL = false;
    double MYZIP5 = 0;
    double MYZIP6 = 0;
    bool USEPOSTAL = false;
    double CBACK1 = 0, CBACK2 = 0;
    double CEST1 = 0, CEST2 = 0;
    double CCUST1 = 0, CCUST2 = 0;
    double CPROJ1 = 0, CPROJ2 = 0;
    double CPARTS1 = 0, CPARTS2 = 0;
    double CASSY1 = 0, CASSY2 = 0;
    double CLABOR1 = 0, CLABOR2 = 0;
    double COTHER1 = 0, COTHER2 = 0;
    double CBID1 = 0, CBID2 = 0;
    double FOLDER = 0;
    double FILES = 0;
    int PF = 0;
    bool SF2 = false;
    bool SF3 = false;
    bool SF4 = false;
    bool SF5 = false;
    bool SF6 = false;
    bool IFIS = false;
    QString BUDIR;
    QString RSDIR;
    bool SINGULAR = false;
    bool ORGIDEXTS = false;
    bool ECONSOLE = false;
    int BIDNOTYPE = 0;
    double BIDNO = 0;
    bool ESYNC = false;
    QString USERNAME;
    QString UUID;

    // Every field name, in stored order.
    static QStringList fieldNames();

    // Reads the first record of the open ParamsTable (moving it to that record); an empty table
    // reads as all blank. Throws DataSetError when the table is closed or lacks a field.
    static ProgramOptions read(dataset::TableComponent& paramsTable);

    // Writes the named fields in one edit of the first record (a record is added when the table
    // has none). Throws DataSetError for an unknown name before anything is changed, and for a
    // value the field cannot hold, in which case the edit is cancelled and the record kept as it was.
    void write(dataset::TableComponent& paramsTable, const QStringList& fields) const;
    void writeAll(dataset::TableComponent& paramsTable) const { write(paramsTable, fieldNames()); }

    // Writes the named fields in one edit as far as they go: a text longer than its field is cut to
    // the field's size, and a value that still cannot be stored (or a name the table lacks) is left
    // as stored while every other field is written. Returns one line per field not stored, naming
    // it and why; throws only when the record itself cannot be written.
    QStringList writeEach(dataset::TableComponent& paramsTable, const QStringList& fields) const;

    // One field by name, as the table gives it (QVariant of double, int, bool, QString or QDate).
    QVariant value(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);

    bool operator==(const ProgramOptions&) const = default;
};

} // namespace costrel::data
