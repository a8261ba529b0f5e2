#pragma once

// The update host of the service stand-in: the version page, the two manifests and the files
// they list, served below "/zdownload/" from a folder that a test or the demo fills.

#include <httplib.h>

#include <filesystem>

// Where the update host's documents live on the server.
inline constexpr char kUpdateFolderPath[] = "/zdownload/";

// Serves GET (and HEAD) "/zdownload/<relative path>" from folder, read at each request, so the
// folder may change while the server runs. A path that is missing, names a folder or would
// leave the folder answers 404. Manifests go out as text/xml, pages as text/html, the rest as
// application/octet-stream, each with its Content-Length. The server sends without Nagle's delay,
// as web servers do.
void AddUpdateRoutes(httplib::Server& server, const std::filesystem::path& folder);
