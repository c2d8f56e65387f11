#pragma once

// The boundary between the user's actions and the table layer: a failure there (a table another
// program cut short, a full disk, a value too large for its field) is shown with its reason and the
// window stays up. Qt's own libraries are built without exception support, so no failure may pass
// through one of their frames: every slot, callback and event handler that can meet a table catches at
// its own boundary, most of them by being connected through guarded().

#include <QApplication>

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace costrel::widgets {

// Runs a handler of a user's action; a failure in it is shown in the error box with its reason.
// Returns whether the handler completed.
bool runShowingFailure(const std::function<void()>& handler);

// How many failures runShowingFailure and the application have shown so far: an action that sets off
// a step of its own (the focus entering a grid) stops when the step failed and told why.
int failuresShown();

namespace detail {

// Calls the handler with as many of the leading arguments as it takes, as a connection to a signal
// does.
template <std::size_t Count, typename Handler, typename Tuple> void callLeading(Handler& handler, Tuple& args)
{
    constexpr auto leading = []<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::is_invocable_v<Handler&, std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<Count>{});
    if constexpr (leading) {
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            std::invoke(handler, std::get<I>(args)...);
        }
        (std::make_index_sequence<Count>{});
    } else {
        static_assert(Count > 0, "the handler takes none of the signal's arguments");
        callLeading<Count - 1>(handler, args);
    }
}

} // namespace detail

// A handler to connect to a signal or hand to a widget as its callback: it runs as given, and a failure
// in it is shown in the error box with its reason instead of leaving into Qt's event dispatch.
template <typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) mutable {
        runShowingFailure([&] {
            std::tuple<decltype(args)&...> leading(args...);
            detail::callLeading<sizeof...(args)>(handler, leading);
        });
    };
}

// The same for a member function of a receiver: connect(sender, signal, this, guarded(this, &X::Click)).
template <typename Receiver, typename Method> auto guarded(Receiver* receiver, Method method)
{
    return guarded(std::bind_front(method, receiver));
}

// How many failures got past every handler to the application's event dispatch (the last net).
// Each is a fault of the handler that let it out.
int failuresReachingDispatch();

// Called with the reason of each failure that reaches the event dispatch, before it is shown; the
// tests fail the test it happened in. Empty by default.
void watchDispatchFailures(std::function<void(const QString& reason)> watcher);

// The program's application object. Where a handler lets a failure out all the same, it is shown as
// above rather than ending the program, counted and written to the error output; one box at a time,
// so a failure met while painting cannot raise a box for every repaint.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace costrel::widgets
