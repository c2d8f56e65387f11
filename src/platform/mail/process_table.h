#pragma once

#include <QString>
#include <QStringList>

namespace costrel::mail {

// The names of the programs that run now (file names of their executables, without folders).
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    virtual QStringList programNames() const = 0;
};

// How a watched program went: it could not start, it ended with an error within the watch, or it
// ended well or was still running at the end of the watch (handed over).
struct ProgramOutcome {
    bool started = false;
    bool failed = false;
    QString errorOutput; // what a failed program wrote on its error output, or its exit status
};

// Starts a program without waiting for it.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
    // Starts a program and watches it for a while without blocking the window. Unless overridden,
    // a program that starts counts as handed over.
    virtual ProgramOutcome startWatched(const QString& program, const QStringList& arguments)
    {
        return {start(program, arguments), false, {}};
    }
};

// The system's: /proc of this machine, and detached processes.
class SystemProcessTable : public ProcessTable {
public:
    QStringList programNames() const override;
};

class SystemProgramStarter : public ProgramStarter {
public:
    // Some mail programs keep their launcher waiting until the compose window closes, so a program
    // still running at the end of the watch has taken the message.
    explicit SystemProgramStarter(int watchMilliseconds = 10000) : watchMilliseconds_(watchMilliseconds) {}

    bool start(const QString& program, const QStringList& arguments) override;
    ProgramOutcome startWatched(const QString& program, const QStringList& arguments) override;

private:
    int watchMilliseconds_;
};

} // namespace costrel::mail
