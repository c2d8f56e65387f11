/*
 * A check box bound through a DataLink: each reload enables it only when the field is active and
 * ticks it from the value read as a bool, and each click writes the new state back.
 */
#include "platform/widgets/db_check_box.h"
#include "platform/widgets/failure_guard.h"

namespace costrel::widgets {

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), link_([this] { load(); }, this)
{
    connect(this, &QCheckBox::clicked, this,
            widgets::guarded([this](bool checked) { link_.write(checked); }));
}

void DBCheckBox::load()
{
    setEnabled(link_.active());
    setChecked(link_.value().toBool());
}

} // namespace costrel::widgets
