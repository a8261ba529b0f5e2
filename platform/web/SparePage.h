#pragma once

// A page target made ahead in the running browser. A new target's renderer takes most of a new
// page's time to start (most of a second on a loaded machine), so each page that opens starts the
// next one's in the background, and the next page finds its target created, attached, its
// renderer running and the session's common set-up done.

#include <platform/web/Browser.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win::web {

struct SparePage {
    std::string target;
    std::string session; // attached flattened; nobody hears its events until the taker attaches it
};

// The page made ahead in `browser`, waiting for it while it is still being made (the calling
// thread's inbox runs meanwhile, as in a call); then the next one is started, with a window of
// `width` x `height`, and made ready with the commands of `setup` (in order, each answered
// without error) before it counts as made. Nothing when none was under way in this browser (its first page, or a
// browser started since) or when it failed: the caller makes its own target, and the next page
// finds one made.
using SessionSetup = std::vector<std::pair<std::string, Json>>;
std::optional<SparePage> TakeSparePage(const std::shared_ptr<Browser>& browser, int width, int height,
                                       const SessionSetup& setup);

} // namespace win::web
