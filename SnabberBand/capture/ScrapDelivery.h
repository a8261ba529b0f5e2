#pragma once

// Starting the notifier for a scrap that finds none: by its full installed path, never by a bare
// name that a search path would resolve.

#include <platform/base/Types.h>

namespace zunt {

// Starts the notifier from TivaroPath and TivaroFileName; when either is missing (or the name
// holds a folder), shows the not-installed message owned by owner with caption and icon, and
// answers false.
bool StartNotifierProgram(win::HWND owner, const char* caption, win::UINT icon);

} // namespace zunt
