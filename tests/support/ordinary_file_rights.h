#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace costrel::test {

// The file rights of an ordinary user on this thread, so that a folder without write rights holds its
// files also for the superuser, who may otherwise write anywhere. Outside root it changes nothing: the
// user's rights are ordinary already.
class OrdinaryFileRights {
public:
    OrdinaryFileRights() : saved_(::setfsuid(::geteuid() == 0 ? nobody : ::geteuid())) {}
    ~OrdinaryFileRights() { ::setfsuid(saved_); }
    OrdinaryFileRights(const OrdinaryFileRights&) = delete;
    OrdinaryFileRights& operator=(const OrdinaryFileRights&) = delete;
    // Whether this thread now judges files as an ordinary user (an invalid id only asks).
    static bool held() { return ::geteuid() != 0 || ::setfsuid(static_cast<uid_t>(-1)) == nobody; }

private:
    static constexpr uid_t nobody = 65534;
    int saved_;
};

} // namespace costrel::test
