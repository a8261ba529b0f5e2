#pragma once

// The service's new-post page for one box, as the billboard reads it: a first line it ignores, a
// line with the count N, then N notices, each four fields: the post number, the name and the
// body, each ended by ESC (0x1B), and the tag, ended by a line feed.
//
// Fields are split at each delimiter exactly, so an empty name or body stays empty and the
// fields after it keep their places. The last notice's tag may run to the end of the text, as a
// page need not end in a line feed; a notice cut short before its tag is dropped, and so is
// everything after it.

#include <string>
#include <string_view>
#include <vector>

struct FeedNotice {
    long post = 0;
    std::string name;
    std::string body;
    std::string tag;
};

inline constexpr char kFeedFieldEnd = '\x1b';
inline constexpr char kFeedNoticeEnd = '\n';
// A count above this is read as this many: no page holds more notices than it has bytes.
inline constexpr std::size_t kMaxFeedNotices = 100000;
// The longest the billboard waits for one feed page, however its server drips it (milliseconds).
inline constexpr unsigned long kFeedDeadlineMs = 10000;

std::vector<FeedNotice> ParseBoardFeed(std::string_view page);
