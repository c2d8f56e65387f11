#include "platform/widgets/told_once.h"

#include <QSet>
#include <QStringList>

#include <mutex>

namespace costrel::widgets {

namespace {

std::mutex toldMutex;
QSet<QString>& told()
{
    static QSet<QString> causes;
    return causes;
}

// The file and reason a text tells of: what follows its last "Cannot read " or "Cannot write ".
QString causeOf(const QString& text)
{
    qsizetype at = -1;
    qsizetype length = 0;
    for (const QString& verb : {QStringLiteral("Cannot read "), QStringLiteral("Cannot write ")}) {
        const qsizetype found = text.lastIndexOf(verb);
        if (found > at) {
            at = found;
            length = verb.size();
        }
    }
    return at < 0 ? text : text.mid(at + length).trimmed();
}

} // namespace

bool FirstTelling(const QString& text)
{
    const std::lock_guard lock(toldMutex);
    const QString cause = causeOf(text);
    if (told().contains(cause))
        return false;
    told().insert(cause);
    return true;
}

void ForgetTellings()
{
    const std::lock_guard lock(toldMutex);
    told().clear();
}

} // namespace costrel::widgets
