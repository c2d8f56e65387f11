/*
 * Draws record ids from the time of day plus a per-instance counter, retrying against the caller's
 * in-use test. When every candidate it may try is taken, it throws an error that carries a code
 * and detail text.
 */
#include "data/record_ids.h"

#include "platform/os/clock.h"

namespace costrel::data {

RecordId TimeOfDayMs()
{
    return os::currentDateTime().toLocalTime().time().msecsSinceStartOfDay();
}

namespace {

QString recordIdErrorText(RecordIdErrorCode code)
{
    switch (code) {
    case RecordIdErrorCode::NoFreeId:
        return QStringLiteral("No free record id could be found");
    }
    // A code without a text of its own gets a generic message that carries its number.
    return QStringLiteral("Record id error %1").arg(static_cast<int>(code));
}

QString fullText(RecordIdErrorCode code, const QString& detail)
{
    return detail.isEmpty() ? recordIdErrorText(code) : recordIdErrorText(code) + QLatin1Char('\n') + detail;
}

} // namespace

RecordIdError::RecordIdError(RecordIdErrorCode code, const QString& detail)
    : std::runtime_error(fullText(code, detail).toStdString()), code_(code), detail_(detail)
{
}

QString RecordIdError::text() const
{
    return fullText(code_, detail_);
}

RecordId RecordIds::NextIdCandidate()
{
    ++idCounter_;
    return TimeOfDayMs() + idCounter_;
}

RecordId RecordIds::NewUniqueId(std::int64_t recordCount, const IdInUse& idInUse)
{
    RecordId candidate = NextIdCandidate();
    if (recordCount <= 0)
        return candidate;
    // Example with recordCount 2: candidates 1, 2 and 3 are tested in turn; when the third is also
    // in use, tried is 3 > 2, so the loop breaks after recordCount + 1 tests.
    for (std::int64_t tried = 1;; ++tried) {
        if (!idInUse(candidate))
            return candidate;
        if (tried > recordCount)
            break;
        candidate = NextIdCandidate();
    }
    throw RecordIdError(RecordIdErrorCode::NoFreeId,
                        QStringLiteral("%1 candidates were all in use").arg(recordCount + 1));
}

} // namespace costrel::data
