#include <platform/registry/ChangeCounter.h>

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win::registry {

namespace {

constexpr mode_t kCounterMode = 0600;
constexpr off_t kCounterFileSize = sizeof(std::uint64_t);

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free, "the count is shared between processes");

} // namespace

ChangeCounter::~ChangeCounter()
{
    if (count_)
        munmap(count_, kCounterFileSize);
}

bool ChangeCounter::Open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kCounterMode);
    if (fd < 0)
        return false;
    // Only ever grown: a process that finds the file short (just created by another) extends it,
    // and extending to the same size keeps the count.
    struct stat info {};
    bool sized = fstat(fd, &info) == 0 &&
                 (info.st_size >= kCounterFileSize || ftruncate(fd, kCounterFileSize) == 0);
    void* mapped = sized ? mmap(nullptr, kCounterFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    count_ = static_cast<std::uint64_t*>(mapped);
    return true;
}

std::uint64_t ChangeCounter::Read() const
{
    return count_ ? std::atomic_ref<std::uint64_t>(*count_).load() : kUnavailable;
}

void ChangeCounter::BeginCommit()
{
    if (count_) {
        std::atomic_ref<std::uint64_t> count(*count_);
        count.store((count.load() + 2) | 1);
    }
}

void ChangeCounter::EndCommit()
{
    if (count_) {
        std::atomic_ref<std::uint64_t> count(*count_);
        count.store((count.load() | 1) + 1);
    }
}

} // namespace win::registry
