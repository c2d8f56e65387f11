#pragma once

// What a benchmark's child process printed: "name value" lines as numbers, "name<tab>text" lines as
// texts (where a paint gap began and ended, a status).

#include <QByteArray>
#include <QList>

#include <map>
#include <string>

namespace costrel::bench {

struct ChildOutput {
    std::map<std::string, double> values;
    std::map<std::string, std::string> texts;
};

inline ChildOutput parseChildOutput(const QByteArray& out)
{
    ChildOutput result;
    for (const QByteArray& line : out.split('\n')) {
        if (const qsizetype tab = line.indexOf('\t'); tab > 0) {
            result.texts[line.left(tab).toStdString()] = line.mid(tab + 1).toStdString();
            continue;
        }
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            result.values[parts[0].toStdString()] = parts[1].toDouble();
    }
    return result;
}

} // namespace costrel::bench
