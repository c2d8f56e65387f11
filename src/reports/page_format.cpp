/*
 * Shows the "Page format" dialog with a paper-size group, an orientation group and an Ok button,
 * all turning on one code of paper size times 2 plus orientation. prepare() sets the groups from a
 * code, SelectPageFormat runs the dialog modally, and OkClick turns the groups back into the code
 * before accepting.
 */
#include "reports/page_format.h"

#include "platform/widgets/failure_guard.h"
#include "platform/widgets/fixed_dialog.h"
#include "platform/widgets/radio_group.h"

#include <QGridLayout>
#include <QPushButton>

namespace costrel::reports {

TPageFormat::TPageFormat(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Page format"));
    setWindowFlags(widgets::SystemMenuOnlyFlags(true));
    setFixedSize(307, 134);
    widgets::CentreOnScreenAtFirstShow(*this);

    SizeGroup = new widgets::RadioGroup(QStringLiteral("Size"), this);
    SizeGroup->setObjectName(QStringLiteral("SizeGroup"));
    SizeGroup->setItems({QStringLiteral("Letter - 8.5 x 11 inches"),
                         QStringLiteral("Legal - 8.5 x 14 inches"), QStringLiteral("A4 - 210 x 297 mm")});
    OrientationGroup = new widgets::RadioGroup(QStringLiteral("Orientation"), this);
    OrientationGroup->setObjectName(QStringLiteral("OrientationGroup"));
    OrientationGroup->setItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setToolTip(QStringLiteral("Save changes and close screen"));
    connect(Ok, &QPushButton::clicked, this, widgets::guarded([this] { OkClick(); }));

    auto* layout = new QGridLayout(this);
    layout->addWidget(SizeGroup, 0, 0);
    layout->addWidget(OrientationGroup, 0, 1);
    layout->addWidget(Ok, 1, 0, 1, 2, Qt::AlignHCenter);
}

void TPageFormat::prepare(int code, bool orientationAllowed)
{
    code_ = code;
    OrientationGroup->setEnabled(orientationAllowed);
    // Code 5 selects orientation 1 (Landscape) and size 2 (A4); code 2 selects Portrait and A4.
    if (code >= 0 && code <= 5) {
        OrientationGroup->setItemIndex(code % 2);
        SizeGroup->setItemIndex(code / 2);
    }
}

int TPageFormat::SelectPageFormat(int code, bool orientationAllowed)
{
    prepare(code, orientationAllowed);
    exec();
    // code_ changes only in OkClick, so a dialog closed any other way returns the code passed in.
    return code_;
}

void TPageFormat::OkClick()
{
    const int size = SizeGroup->itemIndex();
    // With no valid size selected, such as index -1, code_ keeps its earlier value.
    if (size >= 0 && size <= 2)
        code_ = size * 2 + (OrientationGroup->itemIndex() == 0 ? 0 : 1);
    accept();
}

} // namespace costrel::reports
