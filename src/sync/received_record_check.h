#pragma once

// Whether a record the sync server sent can be placed in a table: an id that is a whole number above
// 0, an update stamp that is a number, and no field holding an object or a list. A reply with one
// record that cannot is refused whole, so nothing of it is merged.

#include <QString>

#include <jansson.h>

namespace costrel::sync {

// Why the record cannot be merged, in words for the user; empty when it can.
QString ReceivedRecordFault(json_t* record);

} // namespace costrel::sync
