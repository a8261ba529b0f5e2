#include <platform/registry/ReadCache.h>

#include <platform/registry/ChangeCounter.h>

namespace win::registry {

namespace {

// Entries kept at most; a full cache starts again empty. Settings are a few hundred values.
constexpr std::size_t kMaxCacheEntries = 4096;
// Larger values are read from the database each time rather than kept twice in memory.
constexpr std::size_t kMaxCachedValueSize = 64 * 1024;

template <typename Map>
auto FindIn(const Map& map, KeyId key, const std::string& name) -> const typename Map::mapped_type::mapped_type*
{
    auto names = map.find(key);
    if (names == map.end())
        return nullptr;
    auto found = names->second.find(name);
    return found == names->second.end() ? nullptr : &found->second;
}

} // namespace

const CachedValue* ReadCache::FindValue(std::uint64_t count, KeyId key, const std::string& folded_name) const
{
    if (count != count_ || !ChangeCounter::Settled(count))
        return nullptr;
    return FindIn(values_, key, folded_name);
}

std::optional<KeyId> ReadCache::FindChild(std::uint64_t count, KeyId parent, const std::string& folded_name) const
{
    if (count != count_ || !ChangeCounter::Settled(count))
        return std::nullopt;
    const KeyId* child = FindIn(children_, parent, folded_name);
    return child ? std::optional<KeyId>(*child) : std::nullopt;
}

bool ReadCache::MakeRoom(std::uint64_t count)
{
    if (!ChangeCounter::Settled(count))
        return false;
    if (count != count_ || size_ >= kMaxCacheEntries) {
        values_.clear();
        children_.clear();
        size_ = 0;
        count_ = count;
    }
    return true;
}

void ReadCache::KeepValue(std::uint64_t count, KeyId key, const std::string& folded_name, const CachedValue& value)
{
    if (value.data.size() <= kMaxCachedValueSize && MakeRoom(count) &&
        values_[key].insert_or_assign(folded_name, value).second)
        ++size_;
}

void ReadCache::KeepChild(std::uint64_t count, KeyId parent, const std::string& folded_name, KeyId child)
{
    if (MakeRoom(count) && children_[parent].insert_or_assign(folded_name, child).second)
        ++size_;
}

} // namespace win::registry
