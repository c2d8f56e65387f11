#pragma once

#include <QString>
#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::reports {

// The positions of a template that the editor's spin controls edit, in the document's 1/96 inch.
struct TemplatePositions {
    int CNTOP = 0, CNLEFT = 0;
    int BTTOP = 60, BTLEFT = 0, BTHEI = 330, BTWEI = 720;
    int TRTOP = 550, TRLEFT = 0, TRHEI = 190, TRWEI = 720;
    int SIGLEFT = 710;
    int LOGOTOP = 0, LOGOLEFT = 480;

    bool operator==(const TemplatePositions&) const = default;
};

// The positions "Reset" offers for a bid document page format code (0 Letter, 2 Legal, 4 A4; any
// other code gets a general set).
TemplatePositions ResetTemplatePositions(int pageFormatCode);

// Reads and writes the positions of the current template record.
TemplatePositions ReadTemplatePositions(const dataset::TableComponent& templates);
void WriteTemplatePositions(dataset::TableComponent& templates, const TemplatePositions& positions);

// Writes the texts, flags and positions of a new default template into the record being edited or
// appended (not its key, stamps of origin, fonts, signatures, terms caption or logo).
void WriteTemplateDefaults(data::MainState& state, dataset::TableComponent& templates);

// Makes sure bidfrmt.dbf holds a template: on an empty table a "Default template" is appended
// with the defaults, a key from the time of day and SET false. A table that holds any record is
// left alone, so a template the user has typed into is never reset. True when it appended.
bool EnsureDefaultTemplate(data::MainState& state, data::TEstimateData& data);

// Shows only the live templates in BidFormatTable (posting a pending edit first).
void FilterLiveTemplates(data::TEstimateData& data);

// Adds a template to BidFormatTable as a copy of the live template previousId (texts, layout,
// fonts, logo and SET), named "New template" with a new key; without such a template the new row
// gets the defaults. The new template is stored at once and is the current row afterwards; its key
// is returned.
std::int64_t AddTemplateCopy(data::MainState& state, data::TEstimateData& data, std::int64_t previousId);

// Whether any bid of bid.dbf, soft-deleted ones included and whatever a view filters, names the
// template.
bool TemplateUsedByBid(data::TEstimateData& data, std::int64_t templateId);

// "A template cannot be removed until removed from all bids" when a bid uses the current template
// of BidFormatTable (false); otherwise marks it deleted and filters it out of the list (true).
bool RemoveCurrentTemplate(data::MainState& state, data::TEstimateData& data);

} // namespace costrel::reports
