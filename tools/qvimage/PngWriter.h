#pragma once

class BMPSurface;

// Writes the surface as an 8-bit RGBA PNG, alpha included. False when the file cannot be written.
bool WritePng(const BMPSurface& surface, const char* path);
