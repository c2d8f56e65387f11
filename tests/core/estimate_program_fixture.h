#pragma once

// A started program for the Estimate tab's tests: the status texts recorded, message boxes answered
// from a script, and customers and estimates written straight into their files.
#include "core/application_look.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>

namespace costrel::test {

class EstimateProgramTest : public ::testing::Test {
protected:
    using RecordId = data::RecordId;
    using TableComponent = dataset::TableComponent;

    static void SetUpTestSuite() { core::ApplyApplicationLook(*qApp); }

    EstimateProgramTest()
    {
        run.start();
        run.screen.resize(1000, 700);
        run.screen.State.ShowStatusText =
            [this, shown = run.screen.State.ShowStatusText](int panel, const QString& text) {
                status[panel] = text;
                said << text;
                shown(panel, text);
            };
    }

    void customer(RecordId cid, const QString& name, bool deleted = false)
    {
        TableComponent& t = run.data.CompanyTable2;
        t.append();
        t.setInteger("CID", cid);
        t.setText("NAME", name);
        t.setBoolean("DELETEDX", deleted);
        t.setNumber("UPDATE", 1);
        t.post();
    }
    void estimate(RecordId pid, RecordId cid, const QString& desc, const QDate& date = {})
    {
        TableComponent& t = run.data.ProjectsTable2;
        t.append();
        t.setInteger("PID", pid);
        t.setInteger("CID", cid);
        t.setText("DESC", desc);
        t.setText("ESTNAME", "Ann");
        if (date.isValid())
            t.setDate("DATE", date);
        t.setBoolean("DELETEDX", false);
        t.setNumber("UPDATE", 1);
        t.post();
    }

    ScopedHome home;
    MessageRecorder boxes;
    ProgramRun run;
    std::map<int, QString> status; // the last text of each status panel
    QStringList said;              // every status text, in turn
};

} // namespace costrel::test
