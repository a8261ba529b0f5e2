#pragma once

// The script calls a scrap becomes in the service's posting page, and the rules that make their
// texts: the escaping of single-quoted arguments, the style filtering and the table wrapping.
// Texts are UTF-8 here; the delivery turns the finished call into UTF-16.

#include <string>
#include <string_view>
#include <vector>

namespace zunt {

// Makes a text safe between single quotes of a script call: backslash, apostrophe, carriage
// return and line feed as their escapes, the two Unicode line separators (which also end a
// script line) as \u2028 and \u2029, and "<" as \x3C so that no "</script>" can appear should a
// page place the call inside markup. The text's value in the page is unchanged. The result ends
// at the first NUL of the input.
std::string EscapeScriptString(std::string_view text);

// Deletes every BACKGROUND declaration of one rule ("sel { ... }"); letter case is ignored, as
// the engine writes property names in lower case.
std::string RemoveBackground(std::string rule);
// Applies RemoveBackground to every rule of a style sheet whose selector names BODY, TD, TABLE,
// DIV or TH (anywhere, in any case); other rules and the text after the last "}" stay.
std::string FilterStyleSheet(const std::string& sheet);
// "<STYLE>" + every sheet filtered + "</STYLE>".
std::string StyleArgument(const std::vector<std::string>& sheets);

// A picked row or cell is put into a table so that the posting page can show it: the first
// three characters from the first "<" are compared with "<TR" and "<TD" without regard to case.
std::string WrapTableMarkup(const std::string& markup);

// The path with forward slashes, as the posting page takes it.
std::string ForwardSlashes(const std::string& path);
// "file:///" + the path with forward slashes.
std::string LocalFileReference(const std::string& path);
// The references joined by "|", each one left out when the text so far already holds it.
std::string JoinFileReferences(const std::vector<std::string>& references);

// The calls, from raw texts: every argument is escaped here, by the one rule above.
std::string StyledContentCall(const std::string& style, const std::string& markup, const std::string& address,
                              const std::string& title, const std::string& files);
std::string PictureCall(const std::string& file, const std::string& address, const std::string& title);
std::string PageAddressCall(const std::string& address, const std::string& title);
std::string BlogAddressCall(const std::string& address);

} // namespace zunt
