/*
 * Creates or finds the one link object per owner, reads the stored application id, and wraps the
 * optional status hooks so that unset hooks do nothing.
 */
#include "quickbooks/quickbooks_link.h"

#include "data/main_state.h"
#include "platform/os/settings_store.h"

namespace costrel::quickbooks {

QuickBooksLink::QuickBooksLink(data::MainState* state, data::TEstimateData* data, QObject* owner)
    : QObject(owner), State(state), Data(data)
{
    setObjectName(QStringLiteral("QuickBooksLink"));
}

QuickBooksLink& QuickBooksLink::of(QObject* owner, data::MainState* state, data::TEstimateData* data)
{
    // The link is looked up as a direct child of the owner by its object name, so a later call
    // with the same owner returns the first link and ignores the state and data it is given.
    if (owner)
        if (auto* link = owner->findChild<QuickBooksLink*>(QStringLiteral("QuickBooksLink"),
                                                           Qt::FindDirectChildrenOnly))
            return *link;
    // Without an owner the link lives as long as the program.
    return *new QuickBooksLink(state, data, owner);
}

QString QuickBooksLink::ApplicationId()
{
    const QString id =
        os::SettingsStore().readString(LinkSettingsKey, QStringLiteral("QuickBooks application id"));
    // An id made only of blanks falls back to DefaultApplicationId; a stored id is returned
    // trimmed.
    return id.trimmed().isEmpty() ? DefaultApplicationId : id.trimmed();
}

void QuickBooksLink::setupStatus(const QString& text) const
{
    // An unset hook, or a state without ShowStatusText, makes these status calls do nothing.
    if (SetupStatus)
        SetupStatus(text);
}

void QuickBooksLink::mainStatus(int panel, const QString& text) const
{
    if (State && State->ShowStatusText)
        State->ShowStatusText(panel, text);
}

} // namespace costrel::quickbooks
