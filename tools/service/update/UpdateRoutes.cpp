#include <tools/service/update/UpdateRoutes.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kNotFound = 404;

const char* ContentType(const fs::path& file)
{
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".xml")
        return "text/xml";
    if (extension == ".html" || extension == ".htm")
        return "text/html";
    return "application/octet-stream";
}

// The file that relative names inside folder, when it is a regular file that does not leave it.
std::optional<fs::path> Resolve(const fs::path& folder, const std::string& relative)
{
    if (relative.empty() || relative.find('\\') != std::string::npos)
        return std::nullopt;
    std::error_code error;
    fs::path root = fs::weakly_canonical(folder, error);
    if (error)
        return std::nullopt;
    fs::path file = fs::weakly_canonical(root / relative, error);
    if (error || !fs::is_regular_file(file, error))
        return std::nullopt;
    auto [end, ignored] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (end != root.end())
        return std::nullopt;
    return file;
}

void ServeFile(const fs::path& folder, const httplib::Request& request, httplib::Response& response)
{
    std::optional<fs::path> file = Resolve(folder, request.matches[1]);
    std::ifstream input;
    if (file)
        input.open(*file, std::ios::binary);
    if (!file || !input.is_open()) {
        response.status = kNotFound;
        return;
    }
    std::string body((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    response.set_content(body, ContentType(*file));
}

} // namespace

void AddUpdateRoutes(httplib::Server& server, const fs::path& folder)
{
    // The headers and the body go out in two writes: with Nagle's algorithm a small body on a
    // kept-alive connection waits for the client's delayed acknowledgement of the headers, some
    // 40 ms, which web servers avoid and a manifest fetched after another request would pay.
    server.set_tcp_nodelay(true);
    std::string pattern = std::string(kUpdateFolderPath) + "(.+)";
    auto handler = [folder](const httplib::Request& request, httplib::Response& response) {
        ServeFile(folder, request, response);
    };
    server.Get(pattern, handler);
}
