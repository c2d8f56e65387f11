/*
 * Reads a dBASE table's live records through a separate Python process running dbfread. This lets
 * tests check the engine's files against a reader that shares none of its code. The script prints
 * all the rows as one JSON array, with str used for values JSON cannot hold, and each object
 * becomes a QVariantMap.
 */
#include "support/dbf_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <stdexcept>

namespace costrel::test {

QList<QVariantMap> dbfRows(const QString& path)
{
    // Debian's Python modules are found by the system interpreter, not by one first on PATH.
    static const char* script = "import dbfread, json, sys\n"
                                "rows = [dict(r) for r in dbfread.DBF(sys.argv[1], encoding='cp1252',\n"
                                "                                  ignore_missing_memofile=True)]\n"
                                "print(json.dumps(rows, default=str))\n";
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), path});
    // A timeout after 60 seconds or a nonzero exit throws, with the reader's error output in the
    // message.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        throw std::runtime_error("dbfread could not read " + path.toStdString() + ": " +
                                 reader.readAllStandardError().toStdString());
    QList<QVariantMap> rows;
    // Output that is not a JSON array gives an empty array here, so no rows are returned.
    for (const QJsonValue& row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array())
        rows << row.toObject().toVariantMap();
    return rows;
}

} // namespace costrel::test
