#pragma once

// The script every document of ours runs before its own (Page.addScriptToEvaluateOnNewDocument):
// window.external and ActiveXObject as proxies whose calls are synchronous requests to
// kBridgeBase, paused and answered by the owning thread, and the registry that names the elements
// of those calls to the host. The host's own reading of documents is another script, run in a
// world of its own (ReadingScript).

#include <cstddef>
#include <string>

namespace win::web {

// Reserved: ".invalid" never resolves, so nothing but our interception answers it.
inline constexpr char kBridgeBase[] = "https://zunt.external.invalid/";

// What one call from a page may carry, past which it fails in the page as a script error: the
// body the page sends (its arguments as text), the entries of one collection among them (each
// crosses with its tag and box, and what the host writes to each comes back with the answer),
// and the answer itself with those writes. The host's own pages pass a page's elements for their
// handlers; a page of the web could otherwise have the host's thread build and the browser's
// pipe carry as much as it likes. A call at the bound still ends well within the call's wait on
// a busy machine: a page's request carries its body to the host twice over, and 4 MiB took
// seconds there, past the wait under load. A collection at its bound is far below it.
inline constexpr std::size_t kMaxCallBytes = 2u << 20;
inline constexpr std::size_t kMaxCollectionEntries = 10000;
inline constexpr std::size_t kMaxAnswerBytes = 16u << 20;

// res:// addresses of modules' resources are served under this origin.
inline constexpr char kResourceBase[] = "https://res.zunt.invalid/";
// Below it, names that no module has: the Flash player's files, and local files by their
// URL-encoded Windows path ("$local/C%3A%5C...").
inline constexpr char kPlayerFolder[] = "$player/";
inline constexpr char kLocalFolder[] = "$local/";

// Added to every document: an object element for the Flash player's class id becomes the web
// player with the object's movie, size and background; local Windows paths in the src of
// pictures and in a movie parameter are served from the local-file folder above.
const std::string& FlashObjectScript();

const std::string& BridgeScript();

// The document-model helpers the host calls by Runtime.evaluate, with the registry of the elements
// they name: run in each document the host reads, in an isolated world of that name (its own
// built-ins and prototypes, none of the page's script), made when the host first reads it.
inline constexpr char kReadingWorld[] = "zunt-reading";
const std::string& ReadingScript();

// Added to every document: it tells its title through the binding kTitleBinding as it changes.
inline constexpr char kTitleBinding[] = "__zuntTitle";
// The bridge asks the host for a new window through this binding, with the window's address: the
// page needs no answer, so the host hears it as an event and the page does not wait.
inline constexpr char kOpenBinding[] = "__zuntOpen";
const std::string& TitleScript();

// "res://<module>[/<type>]/<name>" to our resource address and back; other addresses unchanged.
std::string ToEngineUrl(const std::string& url);
std::string FromEngineUrl(const std::string& url);

} // namespace win::web
