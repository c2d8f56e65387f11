/*
 * Three modal dialogs edit detail fields of the current record in the other-item view, and they
 * share a base that creates the Ok button, tracks whether the dialog is open and writes the
 * choices. ShowDialog calls Prepare, which loads the radio group and check box from the record,
 * and then runs exec. The tax and markup dialogs only restore themselves when they are already
 * open. Each OkClick gathers field and value pairs and passes them to storeAndClose, which writes
 * only when a value differs from the record and then accepts. done clears open_ on every close, so
 * the next ShowDialog prepares the dialog again.
 */
#include "bids/other_item_dialogs.h"
#include "bids/page_helpers.h"

#include "bids/other_item_rules.h"
#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/screen_fit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace costrel::bids {

namespace {

// The button is parented to the dialog, so Qt deletes it with the dialog. Each subclass adds it to
// its own layout below its own widgets.
QPushButton* makeOk(QDialog* dialog)
{
    auto* ok = new QPushButton(QStringLiteral("Ok"), dialog);
    ok->setObjectName(QStringLiteral("Ok"));
    ok->setToolTip(QStringLiteral("Save selection and close"));
    return ok;
}

} // namespace

OtherItemDialog::OtherItemDialog(const BidsContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setWindowFlags(widgets::SystemMenuOnlyFlags(true));
    setModal(true);
    widgets::CentreOnScreenAtFirstShow(*this);
    Ok = makeOk(this);
}

void OtherItemDialog::setVisible(bool visible)
{
    // The title differs from one opening to the next (markup or commission).
    if (visible)
        widgets::FixSizeToLayout(*this);
    QDialog::setVisible(visible);
}

// Every close passes here, whether through accept from Ok or through reject from Escape or the
// close box, so open_ is cleared however the dialog ends.
void OtherItemDialog::done(int result)
{
    open_ = false;
    QDialog::done(result);
}

// Null when the context holds no data. Each caller checks for null before it reads the view.
dataset::TableComponent* OtherItemDialog::items() const
{
    return ctx_.Data ? &ctx_.Data->OtherTable : nullptr;
}

bool OtherItemDialog::restoreIfOpen()
{
    if (!open_)
        return false;
    // Only the minimized bit is cleared, so a maximized dialog stays maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    return true;
}

void OtherItemDialog::storeAndClose(const std::vector<StoredChoice>& values)
{
    dataset::TableComponent* view = items();
    // Compares by the type of the chosen value: a bool is checked against the field read as a
    // boolean, any other value against the field read as an integer. For example, a stored ETAXI
    // of 3 and a chosen kind of 3 count as equal. The lambda dereferences view, so it runs only
    // after the null and record checks below have passed.
    auto differs = [view](const StoredChoice& choice) {
        if (choice.value.typeId() == QMetaType::Bool)
            return view->boolean(choice.field) != choice.value.toBool();
        return view->integer(choice.field) != choice.value.toLongLong();
    };
    // A choice confirmed as it stood writes nothing: no post, and no note that would stamp the item.
    if (view && view->hasRecord() && std::any_of(values.begin(), values.end(), differs)) {
        // The change is noted with the id that Prepare was given, before the edit starts.
        if (ctx_.Changes)
            ctx_.Changes->NoteOtherItemChanged(otherId_);
        view->edit();
        for (const StoredChoice& choice : values)
            view->setValue(choice.field, choice.value);
        view->post();
        view->refresh();
    }
    // Reached even when nothing was written or the view is null, so Ok always closes the dialog.
    accept();
}

TSpecifyTaxDetails::TSpecifyTaxDetails(const BidsContext& context, QWidget* parent)
    : OtherItemDialog(context, parent)
{
    setObjectName(QStringLiteral("SpecifyTaxDetails"));
    setWindowTitle(QStringLiteral("Specify tax details"));
    EstimateTaxPanel = new widgets::RadioGroup(QStringLiteral("Tax type"), this);
    EstimateTaxPanel->setObjectName(QStringLiteral("EstimateTaxPanel"));
    ETaxPiggy = new QCheckBox(QStringLiteral("Calculate Provincial Tax on GST"), this);
    ETaxPiggy->setObjectName(QStringLiteral("ETaxPiggy"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EstimateTaxPanel);
    layout->addWidget(ETaxPiggy);
    layout->addWidget(Ok, 0, Qt::AlignRight);
    // Each click in the tax group recomputes whether the GST box is enabled for the new choice.
    EstimateTaxPanel->setOnClick([this] { EstimateTaxPanelClick(); });
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
}

void TSpecifyTaxDetails::Prepare(data::RecordId otherId)
{
    open_ = true;
    otherId_ = otherId;
    // Without a State the country is taken as 1, which gives the five choices used outside Canada
    // and hides the GST box.
    const int country = ctx_.State ? ctx_.State->Country : 1;
    dataset::TableComponent* view = items();
    const bool current = view && view->hasRecord();
    // With no current record the stored code reads as 0, the first choice.
    const int stored = current ? static_cast<int>(view->integer(QStringLiteral("ETAXI"))) : 0;
    // The items are set before the index so that the index falls within this country's list.
    // TaxKindShown turns a stored 6 into 0 for any country but Canada, whose list has only five
    // entries.
    EstimateTaxPanel->setItems(TaxKindChoices(country));
    const bool offered = TaxPiggyOffered(country);
    ETaxPiggy->setVisible(offered);
    ETaxPiggy->setEnabled(offered);
    ETaxPiggy->setChecked(current && view->boolean(QStringLiteral("EPIGGY")));
    EstimateTaxPanel->setItemIndex(TaxKindShown(stored, country));
    // Called by hand so that the box's enabled state matches the choice the dialog opens on. In
    // Canada choice 3 disables the box and choice 2 enables it.
    EstimateTaxPanelClick();
    adjustSize();
}

void TSpecifyTaxDetails::ShowDialog(data::RecordId otherId)
{
    if (restoreIfOpen())
        return;
    Prepare(otherId);
    exec();
}

void TSpecifyTaxDetails::EstimateTaxPanelClick()
{
    const int country = ctx_.State ? ctx_.State->Country : 1;
    if (TaxPiggyOffered(country))
        ETaxPiggy->setEnabled(TaxPiggyEnabled(EstimateTaxPanel->itemIndex(), country));
}

void TSpecifyTaxDetails::OkClick()
{
    // Outside Canada the hidden box still holds what Prepare loaded, so EPIGGY is written back
    // unchanged.
    const bool piggy = ETaxPiggy->isChecked();
    // A negative index is stored as 0.
    const int kind = std::max(0, EstimateTaxPanel->itemIndex());
    storeAndClose({{QStringLiteral("EPIGGY"), piggy}, {QStringLiteral("ETAXI"), kind}});
}

TSpecifyMarkupType::TSpecifyMarkupType(const BidsContext& context, QWidget* parent)
    : OtherItemDialog(context, parent)
{
    setObjectName(QStringLiteral("SpecifyMarkupType"));
    // The title, group caption and choices depend on markup or commission, so they are set in
    // Prepare and not here.
    MarkupPanel = new widgets::RadioGroup(QString(), this);
    MarkupPanel->setObjectName(QStringLiteral("MarkupPanel"));
    ExemptGeneral = new QCheckBox(QStringLiteral("Exempt general and freight items"), this);
    ExemptGeneral->setObjectName(QStringLiteral("ExemptGeneral"));
    ExemptGeneral->setChecked(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MarkupPanel);
    layout->addWidget(ExemptGeneral);
    layout->addWidget(Ok, 0, Qt::AlignRight);
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
}

void TSpecifyMarkupType::Prepare(bool markup, data::RecordId otherId)
{
    open_ = true;
    otherId_ = otherId;
    // Kept for OkClick, which decides from it whether OPIGGY is written.
    markup_ = markup;
    const MarkupDialogTexts texts = MarkupDialogTextsFor(markup);
    setWindowTitle(texts.caption);
    MarkupPanel->setTitle(texts.groupCaption);
    MarkupPanel->setItems(texts.choices);
    ExemptGeneral->setVisible(texts.exemptBoxShown);
    ExemptGeneral->setEnabled(texts.exemptBoxShown);
    dataset::TableComponent* view = items();
    const bool current = view && view->hasRecord();
    const int stored = current ? static_cast<int>(view->integer(QStringLiteral("OTAXI"))) : 0;
    // A code beyond the choices opens on the first one.
    MarkupPanel->setItemIndex(stored >= 0 && stored < texts.choices.size() ? stored : 0);
    // OPIGGY is loaded for a commission too, although the box is hidden then.
    ExemptGeneral->setChecked(current && view->boolean(QStringLiteral("OPIGGY")));
    adjustSize();
}

void TSpecifyMarkupType::ShowDialog(bool markup, data::RecordId otherId)
{
    if (restoreIfOpen())
        return;
    Prepare(markup, otherId);
    exec();
}

void TSpecifyMarkupType::OkClick()
{
    // A negative index is stored as 0.
    const int kind = std::max(0, MarkupPanel->itemIndex());
    const bool exempt = ExemptGeneral->isChecked();
    const bool markup = markup_;
    std::vector<StoredChoice> values{{QStringLiteral("OTAXI"), kind}};
    // A commission's box is hidden: its stored value stays.
    if (markup)
        values.push_back({QStringLiteral("OPIGGY"), exempt});
    storeAndClose(values);
}

TSpecifyGeneralDetails::TSpecifyGeneralDetails(const BidsContext& context, QWidget* parent)
    : OtherItemDialog(context, parent)
{
    setObjectName(QStringLiteral("SpecifyGeneralDetails"));
    setWindowTitle(QStringLiteral("Specify taxability"));
    GeneralPanel = new widgets::RadioGroup(QStringLiteral("Taxable as"), this);
    GeneralPanel->setObjectName(QStringLiteral("GeneralPanel"));
    GeneralPanel->setItems(TaxabilityChoices());
    // Starts on Labor. Prepare keeps the previous choice when the record matches none, so a first
    // opening in that case shows Labor.
    GeneralPanel->setItemIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GeneralPanel);
    layout->addWidget(Ok, 0, Qt::AlignRight);
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));
}

void TSpecifyGeneralDetails::Prepare(data::RecordId otherId)
{
    otherId_ = otherId;
    dataset::TableComponent* view = items();
    // With no current record the group keeps its last choice.
    if (!(view && view->hasRecord()))
        return;
    const int type = static_cast<int>(view->integer(QStringLiteral("TYPE")));
    // No match keeps the choice of the last use.
    if (const std::optional<int> choice = TaxabilityChoice(type, view->boolean(QStringLiteral("LABOR")),
                                                           view->boolean(QStringLiteral("UNTAX"))))
        GeneralPanel->setItemIndex(*choice);
}

void TSpecifyGeneralDetails::ShowDialog(data::RecordId otherId)
{
    Prepare(otherId);
    exec();
}

void TSpecifyGeneralDetails::OkClick()
{
    dataset::TableComponent* view = items();
    const int type =
        (view && view->hasRecord()) ? static_cast<int>(view->integer(QStringLiteral("TYPE"))) : -1;
    const std::optional<Taxability> flags = TaxabilityFor(type, GeneralPanel->itemIndex());
    std::vector<StoredChoice> values;
    if (flags)
        values = {{QStringLiteral("LABOR"), flags->labor}, {QStringLiteral("UNTAX"), flags->untax}};
    // An empty list makes storeAndClose only close, because no value can differ.
    storeAndClose(values);
}

} // namespace costrel::bids
