#include <platform/gdiplus/Stream.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace win {

namespace {

// Streams are kept below 2 GiB so that every position fits the 32-bit counts of Read and Write.
constexpr ULONGLONG kMaxStreamBytes = 0x7FFFFFFF;

class MemoryStream : public IStream {
public:
    MemoryStream(const BYTE* data, UINT size) : bytes_(data, data + size) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG cb, ULONG* read) override
    {
        if (!buffer && cb)
            return E_POINTER;
        const std::size_t n = pos_ < bytes_.size() ? std::min<std::size_t>(cb, bytes_.size() - pos_) : 0;
        if (n)
            std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG cb, ULONG* written) override
    {
        if (!buffer && cb)
            return E_POINTER;
        if (pos_ + cb > kMaxStreamBytes)
            return E_OUTOFMEMORY;
        if (pos_ + cb > bytes_.size())
            bytes_.resize(pos_ + cb);
        if (cb)
            std::memcpy(bytes_.data() + pos_, buffer, cb);
        pos_ += cb;
        if (written)
            *written = cb;
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override
    {
        LONGLONG base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<LONGLONG>(pos_);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<LONGLONG>(bytes_.size());
        else if (origin != STREAM_SEEK_SET)
            return E_INVALIDARG;
        const LONGLONG target = base + move;
        if (target < 0 || static_cast<ULONGLONG>(target) > kMaxStreamBytes)
            return E_INVALIDARG;
        pos_ = static_cast<std::size_t>(target);
        if (position)
            *position = pos_;
        return S_OK;
    }

private:
    ~MemoryStream() override = default;
    std::atomic<ULONG> refs_{1};
    std::vector<BYTE> bytes_;
    std::size_t pos_ = 0;
};

} // namespace

IStream* SHCreateMemStream(const BYTE* data, UINT size)
{
    if (!data && size)
        return nullptr;
    return new MemoryStream(data, size);
}

} // namespace win
