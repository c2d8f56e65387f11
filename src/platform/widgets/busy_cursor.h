#pragma once

namespace costrel::widgets {

// Shows the hourglass for its lifetime; nested ones stack.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace costrel::widgets
