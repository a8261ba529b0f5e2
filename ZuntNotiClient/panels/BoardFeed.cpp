#include "BoardFeed.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The text up to the next `end`, consumed with it; false when the text ends first.
bool Take(std::string_view& rest, char end, std::string_view* field)
{
    const std::size_t at = rest.find(end);
    if (at == std::string_view::npos)
        return false;
    *field = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return true;
}

// Leading decimal digits (after an optional sign); anything else reads 0.
long Number(std::string_view text)
{
    std::string digits(text.substr(0, std::min<std::size_t>(text.size(), 20)));
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The last field of a notice: up to its line feed, or the rest of a whole text when that ends
// first and is not empty.
bool TakeLast(std::string_view& rest, bool whole, std::string_view* field)
{
    if (Take(rest, kFeedNoticeEnd, field))
        return true;
    if (rest.empty() || !whole)
        return false;
    *field = rest;
    rest = {};
    return true;
}

std::string_view TrimCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::vector<FeedNotice> ParseBoardFeed(std::string_view page, bool whole)
{
    std::vector<FeedNotice> notices;
    std::string_view rest = page, line;
    if (!Take(rest, '\n', &line) || !Take(rest, '\n', &line))
        return notices;
    const long count = Number(TrimCarriageReturn(line));
    if (count <= 0)
        return notices;
    const auto wanted = std::min(static_cast<std::size_t>(count), kMaxFeedNotices);
    notices.reserve(std::min(wanted, rest.size() / 4 + 1));
    for (std::size_t i = 0; i < wanted; ++i) {
        std::string_view post, name, body, tag;
        if (!Take(rest, kFeedFieldEnd, &post) || !Take(rest, kFeedFieldEnd, &name) ||
            !Take(rest, kFeedFieldEnd, &body) || !TakeLast(rest, whole, &tag))
            break;
        notices.push_back({Number(post), std::string(name), std::string(body), std::string(TrimCarriageReturn(tag))});
    }
    return notices;
}
