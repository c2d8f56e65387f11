#pragma once

#include <QObject>
#include <QString>

namespace costrel::core::forms {

// A form whose window belongs to a tab or a dialog (made there, when it is first needed): the
// start-up still creates one object under its class name in the forms' order, so the run's list of
// forms is whole and each keeps its place in it.
class NamedForm : public QObject {
public:
    explicit NamedForm(const QString& className) { setObjectName(className); }
};

#define COSTREL_NAMED_FORM(Name)                                                                             \
    class Name : public NamedForm {                                                                          \
    public:                                                                                                  \
        Name() : NamedForm(QStringLiteral(#Name)) {}                                                         \
    };

COSTREL_NAMED_FORM(TEditSLNames)
COSTREL_NAMED_FORM(TCloneProject)
COSTREL_NAMED_FORM(TBidFormat)
COSTREL_NAMED_FORM(TSpecifyColors)
COSTREL_NAMED_FORM(TSendEmail)
COSTREL_NAMED_FORM(TAddNotes)
COSTREL_NAMED_FORM(TUpdateNotes)
COSTREL_NAMED_FORM(TEnterPrice)
COSTREL_NAMED_FORM(TCWSetup)
COSTREL_NAMED_FORM(TPrintPreviewEstimate)
COSTREL_NAMED_FORM(TPrintPreviewBidSummary)
COSTREL_NAMED_FORM(TEditBidNumber)
COSTREL_NAMED_FORM(TImportWizard)
COSTREL_NAMED_FORM(TPrintPreviewWO)
COSTREL_NAMED_FORM(TEditBidDate)
COSTREL_NAMED_FORM(TImportQBItems)
COSTREL_NAMED_FORM(TWorkOrderReport)
COSTREL_NAMED_FORM(TBidReport)
COSTREL_NAMED_FORM(TEstimateReport)
COSTREL_NAMED_FORM(TEmptyDB)
COSTREL_NAMED_FORM(TSpecifyTaxDetails)
COSTREL_NAMED_FORM(TSpecifyFonts)
COSTREL_NAMED_FORM(TSyncLogin)
COSTREL_NAMED_FORM(TSpecifyGeneralDetails)
COSTREL_NAMED_FORM(TWin7Advice)
COSTREL_NAMED_FORM(TPageFormat)
COSTREL_NAMED_FORM(TBidSummaryReport)
COSTREL_NAMED_FORM(TSpecifyMarkupType)
COSTREL_NAMED_FORM(TSyncDb)
COSTREL_NAMED_FORM(TEditAssyDetail)

#undef COSTREL_NAMED_FORM

} // namespace costrel::core::forms
