#include "core/my_company_page.h"

#include "core/main_screen.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/failure_guard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QValidator>

namespace costrel::core {
namespace {

// Letters typed into the state and postal code boxes are stored in upper case.
class UpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

struct EditDesign {
    const char* label;
    const char* name;
    const char* field;
    int width; // characters the field holds
    bool upper = false;
};

const EditDesign Edits[] = {
    {"Company name", "DBEdit15", "MYCOMPY", 100},
    {"URL", "DBEdit43", "MYURL", 50},
    {"Contact name", "DBEdit45", "MYCONTACT", 20},
    {"Fax", "DBEdit16", "MYFAX", 25},
    {"EMail", "DBEdit18", "MYEMAIL", 40},
    {"Address 1", "DBEdit19", "MYADDR1", 35},
    {"Phone", "DBEdit17", "MYPHONE", 25},
    {"Address 2", "DBEdit20", "MYADDR2", 35},
    {"Country", "DBEdit44", "MYCNTRY", 20},
    {"City", "DBEdit21", "MYCITY", 35},
    {"State / Province", "DBEdit22", "MYSTATE", 15, true},
    {"Postal / Zip code", "DBEdit11", "MYPOSTAL", 12, true},
};

} // namespace

void createMyCompanyPage(TMainScreen& screen)
{
    auto* box = new QGroupBox(QStringLiteral("My company"), screen.MySelf);
    box->setObjectName(QStringLiteral("MyCompanyBox"));
    box->setToolTip(QStringLiteral("Our company details"));
    box->setGeometry(8, 8, 820, 170);
    auto* grid = new QGridLayout(box);
    int index = 0;
    for (const EditDesign& design : Edits) {
        auto* edit = new widgets::DBEdit(box);
        edit->setObjectName(QString::fromLatin1(design.name));
        edit->setDataField(QString::fromLatin1(design.field));
        edit->setMaxLength(design.width);
        // A new database has no company record yet: the first typing begins it.
        edit->link().setProperty("beginsRecord", true);
        if (design.upper)
            edit->setValidator(new UpperCase(edit));
        // Two label/edit pairs per row, in tab order.
        auto* label = new QLabel(QString::fromLatin1(design.label), box);
        label->setBuddy(edit);
        grid->addWidget(label, index / 2, (index % 2) * 2);
        grid->addWidget(edit, index / 2, (index % 2) * 2 + 1);
        // Only what the user types counts: a record loaded into the edits (after a refresh or a
        // sync) is not a change of this installation and must not get a new update stamp.
        QObject::connect(edit, &QLineEdit::textEdited, &screen, widgets::guarded([&screen] {
                             if (screen.Data && screen.State.StartupDone)
                                 EnsureMyCompanyRecord(*screen.Data, screen.State);
                             if (screen.Changes)
                                 screen.Changes->NoteMyCompanyChanged(screen.State.MyCompanyId);
                         }));
        ++index;
    }
}

bool EnsureMyCompanyRecord(data::TEstimateData& data, data::MainState& state)
{
    // Only a record that the user's typing has just begun is given its id: merely viewing an empty
    // table writes nothing, so a fresh workstation cannot outdate the company's real record.
    dataset::TableComponent& table = data.MyCompanyTable;
    if (!table.isOpen() || table.state() != dataset::TableComponent::State::Insert ||
        table.integer(QStringLiteral("CID")) != 0)
        return false;
    dataset::TableComponent& ids = data.MyCompanyTable2.isOpen() ? data.MyCompanyTable2 : table;
    const std::int64_t id =
        state.Ids.NewUniqueId(ids.engineTable().recordCount(), [&ids](std::int64_t candidate) {
            return ids.keyExistsInFile("CID", candidate);
        });
    table.setInteger(QStringLiteral("CID"), id);
    table.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state.NoDaylightSaving));
    table.setNumber(QStringLiteral("CREATION"), 0);
    table.setInteger(QStringLiteral("ORGID"), state.OrganizationId);
    table.setBoolean(QStringLiteral("DELETEDX"), false);
    state.MyCompanyId = id;
    state.CurrentIds[data::RecordKind::MyCompany] = id;
    return true;
}

void TMainScreen::MySelfExit()
{
    if (!Data || !Data->MyCompanyTable.isOpen())
        return;
    Data->MyCompanyTable.refresh();
    if (!Data->MyCompanyTable.isEmpty())
        State.OwnCompanyName = Data->MyCompanyTable.text(QStringLiteral("MYCOMPY"));
}

} // namespace costrel::core
