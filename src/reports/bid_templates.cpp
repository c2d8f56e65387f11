/*
 * Creates, copies and retires the bid document templates held in bidfrmt.dbf through two
 * components: BidFormatTable is the list the user sees, filtered to live rows, and BidFormatTable2
 * is an unfiltered view used to look up keys and source rows. New rows get their texts, flags and
 * Letter positions from WriteTemplateDefaults, then their own key, organization and UPDATE stamp.
 * Removal only sets DELETEDX, so every lookup that must see retired rows first clears the filter.
 * OpenScope leaves each component in the open state it was found in.
 */
#include "reports/bid_templates.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_copy.h"
#include "data/record_ids.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/widgets/message_box.h"

#include <QScopedValueRollback>

namespace costrel::reports {

namespace {

const QString DefaultTemplateName = QStringLiteral("Default template");
const QString NewTemplateName = QStringLiteral("New template");

// Every UPDATE stamp written here comes from this helper, so all template rows follow the same
// daylight-saving setting.
double now(const data::MainState& state)
{
    return data::CurrentUpdateStamp(state.NoDaylightSaving);
}

// Opens a component for the length of a call when nothing else has.
class OpenScope {
public:
    // wasOpen_ is read before anything is opened, so the destructor closes only a component this
    // scope opened itself.
    explicit OpenScope(dataset::TableComponent& table) : table_(table), wasOpen_(table.isOpen())
    {
        if (!wasOpen_)
            table_.open();
    }
    ~OpenScope()
    {
        if (!wasOpen_)
            table_.close();
    }
    // Not copyable, so a single scope can never close its component twice.
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

private:
    dataset::TableComponent& table_;
    bool wasOpen_;
};

} // namespace

TemplatePositions ResetTemplatePositions(int pageFormatCode)
{
    TemplatePositions p;
    // Each case sets only the fields it lists; the rest keep the struct's defaults, so code 2
    // still has BTLEFT 0 and BTWEI 720.
    switch (pageFormatCode) {
    case 0:
        break; // the defaults are the Letter positions
    case 2:
        p.BTTOP = 80, p.BTHEI = 800, p.TRTOP = 800, p.TRHEI = 300;
        break;
    case 4:
        p.BTTOP = 80, p.BTHEI = 480, p.TRTOP = 650, p.TRHEI = 210, p.SIGLEFT = 700, p.LOGOLEFT = 460;
        p.BTWEI = 700, p.TRWEI = 700;
        break;
    default:
        p.BTTOP = 80, p.BTHEI = 300, p.TRTOP = 550, p.TRHEI = 200;
        break;
    }
    return p;
}

TemplatePositions ReadTemplatePositions(const dataset::TableComponent& t)
{
    // Each integer field is narrowed to int as it is read.
    auto get = [&](const char* field) { return int(t.integer(QLatin1String(field))); };
    TemplatePositions p;
    p.CNTOP = get("CNTOP"), p.CNLEFT = get("CNLEFT");
    p.BTTOP = get("BTTOP"), p.BTLEFT = get("BTLEFT"), p.BTHEI = get("BTHEI"), p.BTWEI = get("BTWEI");
    p.TRTOP = get("TRTOP"), p.TRLEFT = get("TRLEFT"), p.TRHEI = get("TRHEI"), p.TRWEI = get("TRWEI");
    p.SIGLEFT = get("SIGLEFT"), p.LOGOTOP = get("LOGOTOP"), p.LOGOLEFT = get("LOGOLEFT");
    return p;
}

void WriteTemplatePositions(dataset::TableComponent& t, const TemplatePositions& p)
{
    auto set = [&](const char* field, int value) { t.setInteger(QLatin1String(field), value); };
    set("CNTOP", p.CNTOP), set("CNLEFT", p.CNLEFT);
    set("BTTOP", p.BTTOP), set("BTLEFT", p.BTLEFT), set("BTHEI", p.BTHEI), set("BTWEI", p.BTWEI);
    set("TRTOP", p.TRTOP), set("TRLEFT", p.TRLEFT), set("TRHEI", p.TRHEI), set("TRWEI", p.TRWEI);
    set("LOGOLEFT", p.LOGOLEFT), set("LOGOTOP", p.LOGOTOP), set("SIGLEFT", p.SIGLEFT);
}

void WriteTemplateDefaults(data::MainState& state, dataset::TableComponent& t)
{
    for (const char* field : {"INCTOPL", "INCBOTL"})
        t.setBoolean(QLatin1String(field), false);
    for (const char* field : {"BOLDPROJ", "USELOGO", "SINGLE", "NEW", "COLOR"})
        t.setBoolean(QLatin1String(field), true);
    // New templates always start from the Letter positions, whatever page format they will later
    // be used with.
    WriteTemplatePositions(t, ResetTemplatePositions(0));
    t.setInteger(QStringLiteral("SIGTOP"), 0);
    t.setInteger(QStringLiteral("SCALE"), 0);
    t.setText(QStringLiteral("TEXT1"), QString());
    t.setText(QStringLiteral("TEXT2"), QString());
    t.setText(QStringLiteral("TEXT3"), QStringLiteral("Bid Number"));
    t.setText(QStringLiteral("TEXT4"), QStringLiteral("Subtotal:"));
    t.setText(QStringLiteral("TEXT5"), QStringLiteral("All taxes:"));
    t.setText(QStringLiteral("TEXT6"), QStringLiteral("Grand total:"));
    t.setText(QStringLiteral("TERMS"), QStringLiteral("Terms:"));
    t.setText(QStringLiteral("TITLE"), QStringLiteral("PROPOSAL"));
    t.setText(QStringLiteral("DESC"), DefaultTemplateName);
    t.setNumber(QStringLiteral("UPDATE"), now(state));
}

bool EnsureDefaultTemplate(data::MainState& state, data::TEstimateData& data)
{
    dataset::TableComponent& t = data.BidFormatTable2;
    OpenScope open(t);
    // With the filter off, soft-deleted templates count too, so a table holding only deleted rows
    // gets no new default.
    t.setFiltered(false);
    if (!t.isEmpty())
        return false;
    t.append();
    t.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    t.setNumber(QStringLiteral("CREATION"), 0);
    // The key is taken from the time of day in milliseconds, not from NewUniqueId.
    t.setInteger(QStringLiteral("BIDFID2"), data::TimeOfDayMs());
    t.setBoolean(QStringLiteral("DELETEDX"), false);
    WriteTemplateDefaults(state, t);
    t.post();
    t.refresh();
    // The row was appended through BidFormatTable2, so the list component is refreshed to show it
    // as well.
    if (data.BidFormatTable.isOpen())
        data.BidFormatTable.refresh();
    return true;
}

void FilterLiveTemplates(data::TEstimateData& data)
{
    dataset::TableComponent& t = data.BidFormatTable;
    if (t.isEditing())
        t.post();
    // The table is refreshed once unfiltered and then again under the "NOT DELETEDX" filter.
    t.setFiltered(false);
    t.refresh();
    t.setFilter(QStringLiteral("NOT DELETEDX"));
    t.setFiltered(true);
    t.refresh();
}

std::int64_t AddTemplateCopy(data::MainState& state, data::TEstimateData& data, std::int64_t previousId)
{
    dataset::TableComponent& t = data.BidFormatTable;
    dataset::TableComponent& source = data.BidFormatTable2;
    OpenScope open(source);
    // The scroll check of the data module would take the fresh row for a stray one.
    const QScopedValueRollback busy(state.BusyGuard, true);

    // The key is drawn before the source component's filter is cleared.
    const data::RecordId id = data::NewUniqueId(state, source, QStringLiteral("BIDFID2"));
    source.setFiltered(false);
    // The locate runs unfiltered, so a deleted previousId is still found but is then rejected by
    // the DELETEDX check; a previousId of 0 skips the search and the new row gets the defaults.
    const bool found = previousId != 0 && source.locate(QStringLiteral("BIDFID2"), previousId) &&
                       !source.boolean(QStringLiteral("DELETEDX"));
    FilterLiveTemplates(data);
    t.append();
    if (found)
        data::copy_record(source, t);
    else
        WriteTemplateDefaults(state, t);
    // These fields are written after the copy, so the source's organization, stamps, deletion
    // mark, name and key never carry over.
    t.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    t.setNumber(QStringLiteral("UPDATE"), now(state));
    t.setNumber(QStringLiteral("CREATION"), 0);
    t.setBoolean(QStringLiteral("DELETEDX"), false);
    t.setText(QStringLiteral("DESC"), NewTemplateName);
    t.setInteger(QStringLiteral("BIDFID2"), id);
    // The copy is whole as it is: stored at once, its name then typed over (the list's Remove takes
    // it away again).
    try {
        t.post();
    } catch (...) {
        // A failed post cancels the appended row before rethrowing; the busy flag and the source's
        // open state are restored as the scopes unwind.
        t.cancel();
        throw;
    }
    return id;
}

bool TemplateUsedByBid(data::TEstimateData& data, std::int64_t templateId)
{
    OpenScope open(data.BidTable2);
    return data.BidTable2.keyExistsInFile(QStringLiteral("BIDFID"), templateId);
}

bool RemoveCurrentTemplate(data::MainState& state, data::TEstimateData& data)
{
    dataset::TableComponent& t = data.BidFormatTable;
    // With a closed or empty list there is no current template, so nothing is marked and the
    // result is false.
    if (!t.isOpen() || t.isEmpty())
        return false;
    if (TemplateUsedByBid(data, t.integer(QStringLiteral("BIDFID2")))) {
        widgets::showMessage(QStringLiteral("A template cannot be removed until removed from all bids"),
                             QStringLiteral("Note"), widgets::MessageIcon::Error);
        return false;
    }
    // The row is only marked deleted, never erased; a later unfiltered lookup still finds it.
    t.edit();
    t.setBoolean(QStringLiteral("DELETEDX"), true);
    t.setNumber(QStringLiteral("UPDATE"), now(state));
    t.post();
    FilterLiveTemplates(data);
    return true;
}

} // namespace costrel::reports
