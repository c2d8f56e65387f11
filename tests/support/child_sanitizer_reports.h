#pragma once

#include <QString>
#include <QStringList>

namespace costrel::test {

// The programs a test starts (another workstation, the peer program, the program itself) often have
// their output read only when the test fails, so a sanitizer report of theirs would go unseen. In a
// sanitizer build they write their reports into files of a folder instead, and the test program shows
// them and fails at its end. Outside a sanitizer build these do nothing.
class ChildSanitizerReports {
public:
    // Sends the reports of every program started from now on into files of `folder`. This process
    // read its own options at its start, so its own reports still go to its error output.
    explicit ChildSanitizerReports(const QString& folder);

    // The reports written so far, each with the file it was found in.
    QStringList reports() const;
    // `result`, or a failure when a started program reported something (each report is printed).
    int failOnReports(int result) const;

private:
    QString folder_;
};

} // namespace costrel::test
