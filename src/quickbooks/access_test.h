#pragma once

// "Test QB access": the session sequence and one customer query, each step reported.

#include <QString>

namespace costrel::quickbooks {

class QuickBooksLink;

enum class AccessTestResult {
    Good,    // panel "Good QuickBooks access"
    Failed,  // panel "Failed QuickBooks access"
    Stopped, // the version check or the country stopped it; the panel keeps what it had
};

// companyFile is the path box of the setup tab; expert (help level 2) shows a box after each step.
AccessTestResult TestQBAccessClick(QuickBooksLink& link, const QString& companyFile, bool expert);

} // namespace costrel::quickbooks
