#pragma once

// Another workstation holding tables open, shared: the table engine's peer program
// (tests/platform/dbf/peer_process.cpp) as a process of its own, for as long as the object lives.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace costrel::test {

class TablesHeldElsewhere {
public:
    TablesHeldElsewhere(const QString& peerProgram, const QString& folder, const QStringList& tables)
    {
        process_.setProgram(peerProgram);
        process_.setArguments(QStringList{"hold-all", folder} + tables);
        process_.start();
        holding_ = process_.waitForReadyRead(20000) && process_.readLine().trimmed() == "ready";
        EXPECT_TRUE(holding_) << process_.readAllStandardError().toStdString();
    }
    ~TablesHeldElsewhere() { release(); }
    TablesHeldElsewhere(const TablesHeldElsewhere&) = delete;
    TablesHeldElsewhere& operator=(const TablesHeldElsewhere&) = delete;

    bool holding() const { return holding_; }
    // The other workstation closes its tables and ends.
    void release()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        EXPECT_TRUE(process_.waitForFinished(20000));
        holding_ = false;
    }

private:
    QProcess process_;
    bool holding_ = false;
};

} // namespace costrel::test
