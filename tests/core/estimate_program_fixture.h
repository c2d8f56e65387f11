#pragma once

// A started program for the Estimate tab's tests: the status texts recorded, message boxes answered
// from a script, and customers and estimates written straight into their files.
#include "core/application_look.h"
#include "program_fixture.h"
#include "row_writers.h"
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
        appendCustomer(run.data, cid, name, {false, deleted});
    }
    void estimate(RecordId pid, RecordId cid, const QString& desc, const QDate& date = {})
    {
        appendEstimate(run.data, pid, cid, desc, date);
    }

    ScopedHome home;
    MessageRecorder boxes;
    ProgramRun run;
    std::map<int, QString> status; // the last text of each status panel
    QStringList said;              // every status text, in turn
};

} // namespace costrel::test
