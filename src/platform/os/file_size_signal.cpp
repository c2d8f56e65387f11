/*
 * Ignoring SIGXFSZ makes an oversize write fail with EFBIG.
 */
#include "platform/os/file_size_signal.h"

#include <csignal>

namespace costrel::os {

void TellFileSizeLimitAsError()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace costrel::os
