#pragma once

// The picture files a scrap carries: JPEG files the band writes in the member's temporary
// folder, named "img" + 16 lower-case hexadecimal digits + ".jpg", and named in the call's text
// by their path with forward slashes. Once the posting page has stored the post, the notifier
// removes them; whatever is left (a post never stored) the band sweeps after a day.

#include <string>
#include <string_view>
#include <vector>

namespace zunt {

bool IsScrapPictureName(std::string_view name);

// The temporary folder's picture files that the call names, as Windows paths; a path in any
// other folder, or a name that is not a picture file's, is not one of them.
std::vector<std::string> ScrapPicturePaths(std::u16string_view call);

// Deletes those files (regular files only); how many went.
int RemoveScrapPictures(std::u16string_view call);

} // namespace zunt
