#pragma once

#include "platform/os/help_opener.h"

#include <QStringList>

namespace costrel::test {

// Records the help pages opened, instead of the desktop; installed for its lifetime.
struct HelpPages : os::HelpSink {
    QStringList opened;
    HelpPages() { os::installHelpSink(this); }
    ~HelpPages() override { os::installHelpSink(nullptr); }
    bool open(const QString& page, const QString&) override
    {
        opened << page;
        return true;
    }
};

} // namespace costrel::test
