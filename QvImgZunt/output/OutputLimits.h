#pragma once

// The numbers of the output files.

namespace output {

// Every JPEG the control writes is tried at falling qualities until it fits the upload bound.
inline constexpr int kFirstQuality = 95;
inline constexpr int kQualityStep = 5;
inline constexpr int kLastQuality = 10;
// The preview shows the current picture as it is, without the size loop.
inline constexpr int kPreviewQuality = 100;
// The movies play at this rate.
inline constexpr int kMovieFrameRate = 12;

// Temporary-name prefixes: output files, the preview, intermediate pictures.
inline constexpr char kOutputPrefix[] = "zts";
inline constexpr char kPreviewPrefix[] = "ztp";
inline constexpr char kIntermediatePrefix[] = "ztt";

// Every control of every page shares the member's temporary folder, and a page may upload a file
// long after the control handed it out; only output older than this is taken as left over by a
// run that is gone.
inline constexpr long long kLeftoverAgeSeconds = 24 * 60 * 60;

} // namespace output
