#pragma once

// The portal searches of the search button, and the history of the search box.

#include "BandSettings.h"

#include <deque>
#include <string>
#include <string_view>

namespace zunt {

inline constexpr int kSearchZunt = 32822;
inline constexpr int kSearchMyZunt = 32823;
inline constexpr int kSearchIntegrated = 32821;
inline constexpr int kSearchFirst = 32814;
inline constexpr int kSearchLast = 32823;

inline constexpr size_t kHistoryLimit = 10;
inline constexpr char kHistorySeparator = 0x1B;
// A query shorter than this (in CP949 bytes) is not searched.
inline constexpr size_t kMinQueryBytes = 2;

// A search kind and its statistics number; its label is its item of the search-kind menu
// (BandMenus.h).
struct SearchKind {
    int id;
    int ping;
};
// In the search-kind menu's order; null when id is no search kind.
const SearchKind* FindSearchKind(int id);
const SearchKind* SearchKinds(size_t* count);

// The page of a search: the kind's address with the query URL-encoded in CP949 (twice for the
// member's storage, whose page decodes its keyword once more) and the member's service number.
std::string SearchAddress(const BandEndpoints& endpoints, int kind, std::string_view query_utf8, long member_number);

// The search box's history, oldest first, at most kHistoryLimit entries.
class SearchHistory {
public:
    // From RecentQuery's text: entries joined by 0x1B, empty pieces skipped.
    void Load(std::string_view text);
    std::string Text() const;
    // Adds the query unless it equals the newest entry; true when it was added.
    bool Add(const std::string& query);
    void Clear() { entries_.clear(); }
    const std::deque<std::string>& Entries() const { return entries_; }

private:
    std::deque<std::string> entries_;
};

} // namespace zunt
