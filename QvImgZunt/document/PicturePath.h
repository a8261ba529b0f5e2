#pragma once

// The file a picture path names, for the decoders: "color://" texts stay as they are, Windows
// paths (the only kind the control is given) become the Linux path of the file; "" for a path
// that cannot name a local file (a UNC path, a missing drive).

#include <string>

std::string PictureFileForLoading(const std::string& path);
