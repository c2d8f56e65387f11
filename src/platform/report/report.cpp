/*
 * Owns bands on the heap so references from createBand stay valid as more bands are added; band
 * finds one by name, the first match winning.
 */
#include "platform/report/report.h"

namespace costrel::report {

Band& Report::createBand(const QString& name, BandKind kind, double height)
{
    bands_.push_back(std::make_unique<Band>(name, kind, height));
    return *bands_.back();
}

Band* Report::band(const QString& name) const
{
    for (const auto& b : bands_) {
        if (b->name == name)
            return b.get();
    }
    return nullptr;
}

} // namespace costrel::report
