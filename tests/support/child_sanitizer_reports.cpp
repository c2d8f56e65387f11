#include "support/child_sanitizer_reports.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace costrel::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizerBuild = true;
#else
constexpr bool sanitizerBuild = false;
#endif

// A later option of the same name wins over one given earlier in the variable.
void appendOption(const char* variable, const QByteArray& option)
{
    QByteArray options = qgetenv(variable);
    if (!options.isEmpty())
        options += ':';
    qputenv(variable, options + option);
}

} // namespace

ChildSanitizerReports::ChildSanitizerReports(const QString& folder) : folder_(folder)
{
    if (!sanitizerBuild)
        return;
    QDir().mkpath(folder_);
    // Each process writes "report.<its id>"; the folder is a temporary one, free of ':' and spaces,
    // which the sanitizers' option parser would split at.
    const QByteArray logPath = "log_path=" + QDir(folder_).filePath(QStringLiteral("report")).toLocal8Bit();
    appendOption("ASAN_OPTIONS", logPath);
    appendOption("UBSAN_OPTIONS", logPath);
}

QStringList ChildSanitizerReports::reports() const
{
    QStringList found;
    if (!sanitizerBuild)
        return found;
    const QDir folder(folder_);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found << name + QStringLiteral(":\n") + QString::fromLocal8Bit(file.readAll());
        else
            found << name + QStringLiteral(": (could not be read: ") + file.errorString() + u')';
    }
    return found;
}

int ChildSanitizerReports::failOnReports(int result) const
{
    const QStringList found = reports();
    for (const QString& report : found)
        std::fprintf(stderr, "A program started by this test reported a fault in %s\n", qPrintable(report));
    return found.isEmpty() ? result : 1;
}

} // namespace costrel::test
