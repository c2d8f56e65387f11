#include "estimates/assy_quantity_dialog.h"

#include "data/table_schema.h"
#include "estimates/entry_rules.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/typed_number.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>

namespace costrel::estimates {

namespace {

// A quantity box that writes its value in the shortest notation: 1, 2.5, 1.125, never 1.0000.
// Its range is what the quantity field holds, so that a typed 0.125 (or 0, or -1, to be refused on
// OK) stays as typed when the box is left; only the arrows keep to 1 to 32767.
class QuantityBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // Text the box would not take as its value ("", "-", a fifth decimal, a number past its range)
    // stays as typed when the box is left or Return is pressed, for OK to refuse or take as typed,
    // instead of being replaced by the last value.
    bool takenAsValue() const
    {
        QString typed = text();
        int position = 0;
        return QDoubleSpinBox::validate(typed, position) == QValidator::Acceptable;
    }

    // Every key is taken: a number is never cut while it is typed.
    QValidator::State validate(QString& typed, int& position) const override
    {
        const QValidator::State state = QDoubleSpinBox::validate(typed, position);
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }

    void stepBy(int steps) override
    {
        interpretText();
        setValue(std::clamp(value() + steps * singleStep(), MinSteppedAssemblyQuantity, MaxAssemblyQuantity));
        selectAll();
    }

protected:
    QString textFromValue(double value) const override
    {
        QLocale writing = locale();
        writing.setNumberOptions(writing.numberOptions() | QLocale::OmitGroupSeparator);
        return writing.toString(value, 'f', QLocale::FloatingPointShortest);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        if (takenAsValue())
            return QDoubleSpinBox::focusOutEvent(event);
        QCoreApplication::sendEvent(lineEdit(), event);
        QWidget::focusOutEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool confirm = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (confirm && !takenAsValue()) {
            event->ignore(); // on to the dialog's OK
            return;
        }
        QDoubleSpinBox::keyPressEvent(event);
    }

    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() > MinSteppedAssemblyQuantity)
            enabled |= StepDownEnabled;
        if (value() < MaxAssemblyQuantity)
            enabled |= StepUpEnabled;
        return enabled;
    }
};

} // namespace

// The description field: its design width, and the most it widens to for a long description.
constexpr int DescWidth = 260;
constexpr int DescMaxWidth = 460;

TEditAssyDetail::TEditAssyDetail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditAssyDetail"));
    setWindowTitle(QStringLiteral("Enter Assembly quantity"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    auto* form = new QFormLayout;
    Code = new QLineEdit(this);
    Code->setObjectName(QStringLiteral("Code"));
    Desc = new QLineEdit(this);
    Desc->setObjectName(QStringLiteral("Desc"));
    for (QLineEdit* shown : {Code, Desc}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
    }
    Desc->setMinimumWidth(DescWidth);
    Qty = new QuantityBox(this);
    Qty->setObjectName(QStringLiteral("Qty"));
    Qty->setRange(-MaxTypedAssemblyQuantity, MaxTypedAssemblyQuantity);
    Qty->setDecimals(4);
    Qty->setValue(1);
    form->addRow(QStringLiteral("Code:"), Code);
    form->addRow(QStringLiteral("Description:"), Desc);
    form->addRow(QStringLiteral("Quantity:"), Qty);
    AddAsSingle = new QCheckBox(QStringLiteral("Insert into estimate as single item"), this);
    AddAsSingle->setObjectName(QStringLiteral("AddAsSingle"));
    AddAsSingle->setChecked(false);
    Done = new QPushButton(QStringLiteral("OK"), this);
    Done->setObjectName(QStringLiteral("Done"));
    Done->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    BidFormatHelp = new QPushButton(QStringLiteral("Help"), this);
    BidFormatHelp->setObjectName(QStringLiteral("BidFormatHelp"));
    BidFormatHelp->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Done);
    buttons->addWidget(Cancel);
    buttons->addWidget(BidFormatHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(AddAsSingle);
    layout->addLayout(buttons);
    connect(Done, &QPushButton::clicked, this, widgets::guarded([this] { DoneClick(); }));
    connect(Cancel, &QPushButton::clicked, this, widgets::guarded([this] { CancelClick(); }));
    connect(BidFormatHelp, &QPushButton::clicked, this, widgets::guarded([this] { BidFormatHelpClick(); }));
    // No border icons: "OK" or "Cancel" closes it.
    widgets::UseButtonlessTitleBar(*this);
    widgets::FixSizeToLayout(*this);
    widgets::CentreOnScreenAtFirstShow(*this);
}

void TEditAssyDetail::ShowAssyQuantity(const QString& code, const QString& description, double proposed)
{
    if (open_) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        return;
    }
    const QScopedValueRollback open(open_, true);
    AssyInsertCancelled = true;
    if (FieldColor.isValid())
        for (QWidget* field : std::initializer_list<QWidget*>{Code, Desc, Qty}) {
            QPalette palette = field->palette();
            palette.setColor(QPalette::Base, FieldColor);
            field->setPalette(palette);
        }
    const bool hints = HelpLevel != 2;
    Done->setToolTip(hints ? QStringLiteral("Add assembly to estimate.") : QString());
    Cancel->setToolTip(hints ? QStringLiteral("Cancel assembly insertion.") : QString());
    Code->setText(code);
    Desc->setText(description);
    // The description as wide as it needs, up to a dialog that still fits beside the estimate; a longer
    // one shows from its first word, whole in its hint.
    Desc->setMinimumWidth(std::clamp(widgets::LineEditWidthFor(*Desc, description), DescWidth, DescMaxWidth));
    for (QLineEdit* shown : {Code, Desc}) {
        shown->setCursorPosition(0);
        shown->setToolTip(widgets::LineEditWidthFor(*shown, shown->text()) > shown->minimumWidth()
                              ? shown->text()
                              : QString());
    }
    widgets::FixSizeToLayout(*this);
    proposed_ = proposed;
    Qty->setValue(proposed);
    Qty->setFocus();
    Qty->selectAll();
    exec();
}

void TEditAssyDetail::DoneClick()
{
    // The typed text, as typed: a quantity of 0 or below, or too large for the quantity field, is
    // refused with a word instead of being quietly changed.
    const std::optional<double> quantity = ParseAssemblyQuantity(Qty->cleanText());
    const QString tooLong =
        quantity
            ? widgets::NumberFitRefusal(QStringLiteral("Quantity"), Qty->cleanText(),
                                        data::NumberFieldInfo(u"estimate.dbf", "QTY"), widgets::TypedIn::Box)
            : QString();
    if (!quantity || !tooLong.isEmpty()) {
        widgets::MessageRequest request;
        request.text = quantity ? tooLong : AssemblyQuantityError();
        request.caption = QStringLiteral("Enter Assembly quantity");
        request.icon = widgets::MessageIcon::Warning;
        widgets::showMessage(request);
        return;
    }
    AssyInsertCancelled = false;
    AssyQuantity = *quantity;
    AssyAsSingleItem = AddAsSingle->isChecked();
    done(Accepted);
}

void TEditAssyDetail::CancelClick()
{
    AssyInsertCancelled = true;
    AssyQuantity = proposed_;
    done(Rejected);
}

void TEditAssyDetail::reject()
{
    if (!widgets::runShowingFailure([this] { CancelClick(); }))
        QDialog::reject();
}

void TEditAssyDetail::BidFormatHelpClick()
{
    os::openHelpPage(QStringLiteral("Assy_insertion.htm"));
}

void TEditAssyDetail::closeEvent(QCloseEvent* event)
{
    open_ = false;
    QDialog::closeEvent(event);
}

} // namespace costrel::estimates
