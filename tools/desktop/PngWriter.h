#pragma once

#include <platform/user/WindowSurface.h>

#include <string>

// Writes the picture as an 8-bit RGBA PNG; false with a message when the file cannot be written.
bool WritePng(const std::string& path, const win::desktop::Image& image, std::string* error);
