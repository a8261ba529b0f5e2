#pragma once

// A page target made ahead in the running browser. A new target's renderer takes most of a new
// page's time to start (most of a second on a loaded machine), so each page that opens starts the
// next one's in the background, and the next page finds its target created, attached and its
// renderer running.

#include <platform/web/Browser.h>

#include <optional>
#include <string>

namespace win::web {

struct SparePage {
    std::string target;
    std::string session; // attached flattened; nobody hears its events until the taker attaches it
};

// The page made ahead in `browser`, waiting for it while it is still being made (the calling
// thread's inbox runs meanwhile, as in a call); then the next one is started, with a window of
// `width` x `height`. Nothing when none was under way in this browser (its first page, or a
// browser started since) or when it failed: the caller makes its own target, and the next page
// finds one made.
std::optional<SparePage> TakeSparePage(const std::shared_ptr<Browser>& browser, int width, int height);

} // namespace win::web
