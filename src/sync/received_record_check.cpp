#include "sync/received_record_check.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace costrel::sync {

namespace {

// The value as the server wrote it, short enough for a message.
QString shown(json_t* value)
{
    char* text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT);
    QString out = text ? QString::fromUtf8(text) : QString();
    std::free(text);
    if (out.size() > 40)
        out = out.left(40) + QStringLiteral("...");
    return out;
}

// A number as a string of the reply holds it ("." as the decimal mark) or as a JSON number; nothing
// else (true, null, an object, a list, a text that is not a number, one past the range of a double).
std::optional<double> numberOf(json_t* value)
{
    if (json_is_number(value)) {
        const double number = json_number_value(value);
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (!json_is_string(value))
        return std::nullopt;
    bool ok = false;
    const double number = QByteArray(json_string_value(value)).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Ids are kept in numeric fields as doubles: beyond 2^53 two ids would read the same.
constexpr std::int64_t largestId = std::int64_t(1) << 53;

bool isUsableId(json_t* value)
{
    if (json_is_integer(value))
        return json_integer_value(value) > 0 && json_integer_value(value) <= largestId;
    if (json_is_string(value)) {
        // Written as a whole number, it is judged as one: a double would round it into range.
        bool whole = false;
        const qlonglong id = QByteArray(json_string_value(value)).trimmed().toLongLong(&whole);
        if (whole)
            return id > 0 && id <= largestId;
    }
    const std::optional<double> number = numberOf(value);
    return number && *number > 0 && *number <= double(largestId) && std::floor(*number) == *number;
}

} // namespace

QString ReceivedRecordFault(json_t* record)
{
    json_t* id = nullptr;
    json_t* stamp = nullptr;
    const char* key;
    json_t* value;
    json_object_foreach(record, key, value)
    {
        if (json_is_object(value) || json_is_array(value))
            return QStringLiteral("the value of \"%1\" is %2 (%3) where a single value belongs")
                .arg(QString::fromUtf8(key),
                     json_is_object(value) ? QStringLiteral("an object") : QStringLiteral("a list"),
                     shown(value));
        if (qstricmp(key, "idv") == 0)
            id = value;
        else if (qstricmp(key, "update") == 0)
            stamp = value;
    }
    if (!id)
        return QStringLiteral("it has no id (\"idv\")");
    if (!isUsableId(id))
        return QStringLiteral("its id (\"idv\") %1 is not a whole number above 0").arg(shown(id));
    if (!stamp)
        return QStringLiteral("it has no update stamp (\"update\")");
    if (!numberOf(stamp))
        return QStringLiteral("its update stamp (\"update\") %1 is not a number").arg(shown(stamp));
    return {};
}

} // namespace costrel::sync
