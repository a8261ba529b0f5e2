#pragma once

// The script every document of ours runs before its own (Page.addScriptToEvaluateOnNewDocument):
// window.external and ActiveXObject as proxies whose calls are synchronous: each one calls the
// binding kBridgeBinding and stops at a debugger statement, where the owning thread answers it
// and lets the page go on; the registry that names elements to the host; and the document-model
// helpers the host calls by Runtime.evaluate.

#include <string>

namespace win::web {

// The binding (Runtime.addBinding) through which page script tells the host of a call; the
// bridge script takes it off the window before the page's own script runs.
inline constexpr char kBridgeBinding[] = "__zuntBridge";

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

// "res://<module>[/<type>]/<name>" to our resource address and back; other addresses unchanged.
std::string ToEngineUrl(const std::string& url);
std::string FromEngineUrl(const std::string& url);

} // namespace win::web
