/*
 * Maps search-kind ids to the portal's result pages and keeps the search box's history.
 * SearchAddress finds the kind's entry in kPages, encodes the query and fills in the page's query
 * template through Fill. SearchHistory moves between its text form and a deque that holds the
 * oldest entry first.
 */
#include "SearchKinds.h"

#include "UrlEncode.h"

#include <string>

namespace zunt {

namespace {

struct SearchPage {
    int id;
    const char* path; // below the search host; the storage search is below the service base
    const char* query;
};

// Pairs each kind's id with its statistics number, in the menu's order.
constexpr SearchKind kKinds[] = {
    {32822, 7}, {32823, 8}, {32821, 9}, {32820, 10}, {32819, 11},
    {32818, 12}, {32817, 13}, {32814, 14}, {32815, 15}, {32816, 16},
};

constexpr SearchPage kPages[] = {
    {32822, "/search.asp", "query=%s"},
    {32823, "//myzunt/myzunt.do", "action=redirect&myZuntID=%d&viewMode=search&keyword=%s"},
    {32821, "/search/search.asp", "SearchField=1&query=%s"},
    {32820, "/newsearch/result.asp", "SearchField=4&query=%s"},
    {32819, "/imagesearch/srch_totimgresult.asp", "SearchField=5&query=%s"},
    {32818, "/all/DicAll01.asp", "SearchField=7&query=%s"},
    {32817, "/eng/DicEng01.asp", "SearchField=702&query=%s"},
    {32814, "/qna/QaResultList.asp", "SearchField=11&query=%s"},
    {32815, "/cafe/search.asp", "SearchField=17&query=%s"},
    {32816, "/price/search.asp", "SearchField=16&query=%s&ta=portal%2fsearch"},
};

// The query part with %s and %d filled in; no other directive is read.
std::string Fill(const char* format, const std::string& text, long number)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        // For example, "myZuntID=%d&keyword=%s" with the number 42 and the text "ab" gives
        // "myZuntID=42&keyword=ab". The "%2f" of the price query matches neither directive, so it
        // is copied as is.
        if (p[0] == '%' && p[1] == 's')
            out += text, ++p;
        else if (p[0] == '%' && p[1] == 'd')
            out += std::to_string(number), ++p;
        else
            out += *p;
    }
    return out;
}

} // namespace

const SearchKind* SearchKinds(size_t* count)
{
    *count = std::size(kKinds);
    return kKinds;
}

const SearchKind* FindSearchKind(int id)
{
    for (const SearchKind& kind : kKinds)
        if (kind.id == id)
            return &kind;
    return nullptr;
}

std::string SearchAddress(const BandEndpoints& endpoints, int kind, std::string_view query_utf8, long member_number)
{
    for (const SearchPage& page : kPages) {
        // An id that is not in kPages falls through to the empty string at the end.
        if (page.id != kind)
            continue;
        std::string encoded = UrlEncodeCp949(query_utf8);
        if (kind == kSearchMyZunt)
            encoded = UrlEncodeBytes(encoded);
        const std::string& host = kind == kSearchMyZunt ? endpoints.serviceBase : endpoints.searchBase;
        return host + page.path + "?" + Fill(page.query, encoded, member_number);
    }
    return {};
}

void SearchHistory::Load(std::string_view text)
{
    entries_.clear();
    size_t start = 0;
    // The <= lets the last piece after the final separator be read. For example, "a", 0x1B, "b",
    // 0x1B yields "a" and "b"; the trailing empty piece is skipped.
    while (start <= text.size()) {
        size_t end = text.find(kHistorySeparator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            entries_.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Keeps only the newest kHistoryLimit entries, dropping from the front.
    while (entries_.size() > kHistoryLimit)
        entries_.pop_front();
}

std::string SearchHistory::Text() const
{
    std::string text;
    for (const std::string& entry : entries_) {
        if (!text.empty())
            text += kHistorySeparator;
        text += entry;
    }
    return text;
}

bool SearchHistory::Add(const std::string& query)
{
    // Only a repeat of the newest entry is refused; an equal entry further back stays, so the same
    // query can appear twice.
    if (!entries_.empty() && entries_.back() == query)
        return false;
    entries_.push_back(query);
    if (entries_.size() > kHistoryLimit)
        entries_.pop_front();
    return true;
}

} // namespace zunt
