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

// Starts a program without waiting for it.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
};

// The system's: /proc of this machine, and detached processes.
class SystemProcessTable : public ProcessTable {
public:
    QStringList programNames() const override;
};

class SystemProgramStarter : public ProgramStarter {
public:
    bool start(const QString& program, const QStringList& arguments) override;
};

} // namespace costrel::mail
