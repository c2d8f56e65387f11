#include "sync/sync_reply.h"

#include <jansson.h>

namespace costrel::sync {

void JsonRelease::operator()(json_t* value) const
{
    json_decref(value);
}

namespace {

QString errorText(const json_error_t& error)
{
    return QString::fromUtf8(error.text) +
           QStringLiteral(" (line %1, column %2)").arg(error.line).arg(error.column);
}

// Outside a record a "{" starts one; inside, a "}" ends it and everything else belongs to it.
ParsedReply cutAtBraces(const QByteArray& reply)
{
    ParsedReply parsed;
    QByteArray text;
    bool inside = false;
    for (char c : reply) {
        if (!inside) {
            if (c == '{') {
                inside = true;
                text = "{\"dbrecord\":[{";
            }
            continue;
        }
        if (c == '}') {
            inside = false;
            text.append("}]}");
            json_error_t error;
            json_t* root = json_loadb(text.constData(), static_cast<size_t>(text.size()), 0, &error);
            if (!root) {
                parsed.error = errorText(error);
                return parsed;
            }
            JsonRecord owner(root);
            json_t* item = json_array_get(json_object_get(root, "dbrecord"), 0);
            if (!json_is_object(item)) {
                parsed.error = QStringLiteral("A record of the reply is not an object");
                return parsed;
            }
            parsed.records.emplace_back(json_incref(item));
            continue;
        }
        text.append(c);
    }
    return parsed;
}

} // namespace

ParsedReply ParseSyncReply(const QByteArray& reply)
{
    json_error_t error;
    if (json_t* root = json_loadb(reply.constData(), static_cast<size_t>(reply.size()), 0, &error)) {
        JsonRecord owner(root);
        if (json_is_array(root)) {
            ParsedReply parsed;
            bool allObjects = true;
            for (size_t i = 0; i < json_array_size(root) && allObjects; ++i) {
                json_t* item = json_array_get(root, i);
                allObjects = json_is_object(item);
                if (allObjects)
                    parsed.records.emplace_back(json_incref(item));
            }
            if (allObjects)
                return parsed;
        }
    }
    return cutAtBraces(reply);
}

} // namespace costrel::sync
