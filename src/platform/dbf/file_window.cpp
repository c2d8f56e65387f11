#include "platform/dbf/file_window.h"

#include "platform/dbf/file_handle.h"

#include <sys/mman.h>
#include <unistd.h>

namespace costrel::dbf {

FileWindow::FileWindow(const FileHandle& file, std::int64_t from, std::int64_t to)
{
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    if (!file.isOpen() || to <= from)
        return;
    baseOffset_ = from / page * page;
    length_ = to - baseOffset_;
    // Not populated at once: a page is mapped (a few at a time) as the pass reaches it, so that a file
    // not in memory is read from the disk piece by piece between the pass's blocks, as it would be by
    // reads, and the window goes on painting between them.
    void* p =
        ::mmap(nullptr, static_cast<size_t>(length_), PROT_READ, MAP_SHARED, file.descriptor(), baseOffset_);
    if (p == MAP_FAILED)
        return;
    if (!watch_.watch(p, static_cast<size_t>(length_))) {
        ::munmap(p, static_cast<size_t>(length_));
        return;
    }
    base_ = static_cast<char*>(p);
}

FileWindow::~FileWindow()
{
    watch_.stop();
    if (base_)
        ::munmap(base_, static_cast<size_t>(length_));
}

} // namespace costrel::dbf
