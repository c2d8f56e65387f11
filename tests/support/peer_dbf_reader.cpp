/*
 * Runs Python's dbfread on a table in a child process and reads back the records it prints as
 * JSON. A failing reader is reported as a non-fatal test failure with its error output.
 */
#include "support/peer_dbf_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace costrel::test {

QList<QVariantMap> readDbfRecords(const QString& file)
{
    // Strings are trimmed on the right; numbers, booleans and None stay as they are; any other
    // value, such as a date, becomes its str() text. A missing memo file and undecodable
    // characters do not stop the read.
    const QString script = QStringLiteral(R"(
import json, sys
from dbfread import DBF
rows = []
for record in DBF(sys.argv[1], ignore_missing_memofile=True, char_decode_errors='replace'):
    rows.append({k: (v.rstrip() if isinstance(v, str) else v if isinstance(v, (int, float, bool)) or v is None else str(v))
                 for k, v in record.items()})
print(json.dumps(rows))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    // A reader that runs past 60 seconds, fails to start or exits non-zero yields an empty list.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "dbfread could not read " << file.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    QList<QVariantMap> records;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        records << row.toObject().toVariantMap();
    return records;
}

} // namespace costrel::test
