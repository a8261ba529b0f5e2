#pragma once

// The service's new-post page for one box, as the billboard reads it: a first line it ignores, a
// line with the count N, then N notices, each four fields: the post number, the name and the
// body, each ended by ESC (0x1B), and the tag, ended by a line feed.
//
// Fields are split at each delimiter exactly, so an empty name or body stays empty and the
// fields after it keep their places. The last notice's tag may run to the end of a whole page, as
// a page need not end in a line feed, but not to the end of a page that was cut: there the tag
// itself may be cut. A notice cut short is dropped, and so is everything after it.

#include <platform/base/Instrumented.h>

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
// It ends a server that hangs; an instrumented build, slower at reading a long page, waits longer.
inline constexpr unsigned long kFeedDeadlineMs = 10000ul * win::kInstrumentedSlowdown;
// A feed page is read to its end up to this size: a box's new posts, at most kMaxFeedNotices of
// them, fit many times over; past it the page is cut and the billboard keeps its whole notices.
inline constexpr std::size_t kMaxFeedBytes = 8u << 20;
// The billboard keeps this many notices, the newest; an older one goes when a new one comes.
inline constexpr std::size_t kMaxBoardNotices = 500;

// `whole` is false for a page that was cut at the read bound.
std::vector<FeedNotice> ParseBoardFeed(std::string_view page, bool whole = true);
