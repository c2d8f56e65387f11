#pragma once

// A reply of the sync server cut into its records: read as one JSON array of objects when it is
// one, otherwise cut at the braces as the server's older replies need.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

typedef struct json_t json_t;

namespace costrel::sync {

struct JsonRelease {
    void operator()(json_t* value) const;
};
using JsonRecord = std::unique_ptr<json_t, JsonRelease>;

struct ParsedReply {
    std::vector<JsonRecord> records; // each a JSON object
    QString error;                   // Jansson's text for a record that does not parse
};

ParsedReply ParseSyncReply(const QByteArray& reply);

} // namespace costrel::sync
