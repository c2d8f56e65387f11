#pragma once

namespace costrel::catalog {

// Sets a flag for the time of a scope and gives it back its earlier value, also when a table error
// ends the scope, so that a routine called inside another one's guard does not clear that guard.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = before_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

} // namespace costrel::catalog
