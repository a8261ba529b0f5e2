#pragma once

// The service's new-post page, "/TVNewPost.zt", as the notifier's billboard reads it: a first
// line, the count, then per notice the post number, name and body each ended by ESC and the tag
// ended by a line feed, in CP949. The page is sent in small chunks, so that a reader sees it in
// many pieces. Tests set the notices of a box with POST /board/notices?box=N and a JSON array of
// {"post", "name", "body", "tag"} (UTF-8); GET /board/requests lists the queries the page got.

#include <httplib.h>

namespace zunt::service {

// Bytes per chunk of the page.
inline constexpr std::size_t kBoardChunkBytes = 7;

void AddBoardRoutes(httplib::Server& server);

} // namespace zunt::service
