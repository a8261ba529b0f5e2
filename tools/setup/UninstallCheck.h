#pragma once

// What the records of a prefix say is installed, beside what is really there: one line per item,
//   record  PATH  present|missing     a file the package's records name
//   record  PATH  foreign             a record whose path resolves outside the installation
//   file    PATH  unrecorded          a file of the installation folder no record names
//   entry   WHAT  present             the uninstall entry, the context-menu entry, the desktop link
// An installation removed whole prints nothing but the records of files that could not go.

#include <string>
#include <vector>

std::vector<std::string> UninstallCheckLines();
