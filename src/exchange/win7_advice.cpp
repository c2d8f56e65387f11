#include "exchange/win7_advice.h"

#include "data/main_state.h"
#include "platform/os/os_profile.h"
#include "platform/widgets/message_box.h"

namespace costrel::exchange {

const QString TWin7Advice::Caption = QStringLiteral("Windows Advisory");

void TWin7Advice::CheckAdministrator(data::MainState& state, const QString& message,
                                     const AdministratorTest& test)
{
    if (state.OlderWindows) {
        state.IsAdministrator = true;
        return;
    }
    const std::optional<bool> answer = test ? test() : std::optional<bool>(os::OsProfile::isAdministrator());
    state.IsAdministrator = answer.value_or(false);
    if (state.IsAdministrator)
        return;
    // The window holds nothing but the message and "OK", so the program's message window serves,
    // and tests answer it like any other box.
    widgets::MessageRequest request;
    request.text = message;
    request.caption = Caption;
    request.icon = widgets::MessageIcon::Information;
    request.systemModal = false;
    widgets::showMessage(request);
}

} // namespace costrel::exchange
