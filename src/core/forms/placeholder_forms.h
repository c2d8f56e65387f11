#pragma once

#include <QDialog>
#include <QString>

namespace costrel::core::forms {

// A dialog or report form whose subsystem is not built yet: it exists for the whole run under its
// class name, as every form does, and its callers find it; its own subsystem fills it in.
class PlaceholderForm : public QDialog {
public:
    PlaceholderForm(const QString& className, const QString& caption);
    QString className() const { return objectName(); }
    // Opens the window as its callers will: modal, or (the find window) modeless.
    void ShowDialog();
    void ShowModeless();
};

#define COSTREL_PLACEHOLDER_FORM(Name, Caption)                                                              \
    class Name : public PlaceholderForm {                                                                    \
    public:                                                                                                  \
        Name() : PlaceholderForm(QStringLiteral(#Name), QStringLiteral(Caption)) {}                          \
    };

COSTREL_PLACEHOLDER_FORM(TEditSLNames, "Section and location names")
COSTREL_PLACEHOLDER_FORM(TCloneProject, "Clone estimate")
COSTREL_PLACEHOLDER_FORM(TBidFormat, "Bid template")
COSTREL_PLACEHOLDER_FORM(TSpecifyColors, "Colors")
COSTREL_PLACEHOLDER_FORM(TSendEmail, "Send e-mail")
COSTREL_PLACEHOLDER_FORM(TAddNotes, "Add notes")
COSTREL_PLACEHOLDER_FORM(TUpdateNotes, "Notes")
COSTREL_PLACEHOLDER_FORM(TEnterPrice, "Price")
COSTREL_PLACEHOLDER_FORM(TCWSetup, "Setup")
COSTREL_PLACEHOLDER_FORM(TPrintPreviewEstimate, "Print estimate")
COSTREL_PLACEHOLDER_FORM(TPrintPreviewBidSummary, "Bid summary")
COSTREL_PLACEHOLDER_FORM(TEditBidNumber, "Bid number")
COSTREL_PLACEHOLDER_FORM(TImportWizard, "Import")
COSTREL_PLACEHOLDER_FORM(TPrintPreviewWO, "Work order")
COSTREL_PLACEHOLDER_FORM(TEditBidDate, "Bid date")
COSTREL_PLACEHOLDER_FORM(TImportQBItems, "QuickBooks items")
COSTREL_PLACEHOLDER_FORM(TWorkOrderReport, "Work order report")
COSTREL_PLACEHOLDER_FORM(TBidReport, "Bid report")
COSTREL_PLACEHOLDER_FORM(TEstimateReport, "Estimate report")
COSTREL_PLACEHOLDER_FORM(TEmptyDB, "Empty database")
COSTREL_PLACEHOLDER_FORM(TSpecifyTaxDetails, "Tax type")
COSTREL_PLACEHOLDER_FORM(TSpecifyFonts, "Fonts")
COSTREL_PLACEHOLDER_FORM(TSyncLogin, "Sync login")
COSTREL_PLACEHOLDER_FORM(TSpecifyGeneralDetails, "Taxable as")
COSTREL_PLACEHOLDER_FORM(TWin7Advice, "Windows Advisory")
COSTREL_PLACEHOLDER_FORM(TPageFormat, "Page format")
COSTREL_PLACEHOLDER_FORM(TBidSummaryReport, "Bid summary report")
COSTREL_PLACEHOLDER_FORM(TSpecifyMarkupType, "Markup type")
COSTREL_PLACEHOLDER_FORM(TSyncDb, "Sync")
COSTREL_PLACEHOLDER_FORM(TEditAssyDetail, "Assembly quantity")

#undef COSTREL_PLACEHOLDER_FORM

} // namespace costrel::core::forms
