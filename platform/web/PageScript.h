#pragma once

// The script every document of ours runs before its own (Page.addScriptToEvaluateOnNewDocument):
// window.external and ActiveXObject as proxies whose calls are synchronous requests to
// kBridgeBase, paused and answered by the owning thread; the registry that names elements to
// the host; and the document-model helpers the host calls by Runtime.evaluate.

#include <string>

namespace win::web {

// Reserved: ".invalid" never resolves, so nothing but our interception answers it.
inline constexpr char kBridgeBase[] = "https://zunt.external.invalid/";

const std::string& BridgeScript();

} // namespace win::web
