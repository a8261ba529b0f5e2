#include <QvImgZunt/document/PicturePath.h>

#include <platform/kernel/Path.h>

#include <optional>

std::string PictureFileForLoading(const std::string& path)
{
    if (path.rfind("color://", 0) == 0)
        return path;
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/'))
        return {};
    // A colon as second character marks a drive path, which goes through the Linux path
    // conversion; when that yields nothing the result is empty as well.
    if (path.size() >= 2 && path[1] == ':') {
        const std::optional<std::string> linux_path = win::ToLinuxPath(path);
        return linux_path ? *linux_path : std::string();
    }
    return path;
}
