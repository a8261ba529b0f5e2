#pragma once

// The service's address-only list: sites whose content the member may clip only as an address.
// It is a text of address fragments, one a line (line feeds; a carriage return stays part of its
// fragment), fetched from the service once per process and kept.

#include <string>

namespace zunt {

// Longest list we keep; a longer answer counts as unreadable.
inline constexpr std::size_t kMaxClippingListBytes = std::size_t{1} << 20;
// How long one fetch of the list may take in all, the connect included.
inline constexpr unsigned long kClippingListDeadlineMs = 5000;

// Whether the address contains one of the list's lines (byte-wise, case-sensitive).
bool ClippingListMatches(const std::string& list, const std::string& address);

// The service's list address, from the band's settings.
std::string ClippingListUrl();

// The list read whole from url; false when it cannot be opened, answers other than 200, cannot
// be read, is too long or is empty.
bool FetchClippingList(const std::string& url, std::string* list);

// Whether the address is on the service's list. The list is fetched on the first check that
// finds none kept; checks meanwhile on other threads wait for that fetch and take its outcome.
// A list that cannot be had counts as empty for those checks (the address is not listed) and
// is tried again at the next one.
bool IsClippingListedUrl(const std::string& address);
// Forgets the kept list (tests; a new member).
void ResetClippingList();

} // namespace zunt
