#include <platform/registry/KeyPath.h>

#include <platform/base/Errors.h>
#include <platform/base/Text.h>
#include <platform/registry/Registry.h>

namespace win::registry {

DWORD SplitKeyPath(LPCSTR path, std::vector<std::string>& names)
{
    names.clear();
    std::string_view rest = path ? path : "";
    if (!rest.empty() && rest.back() == '\\')
        rest.remove_suffix(1);
    while (!rest.empty()) {
        std::size_t end = rest.find('\\');
        std::string_view name = rest.substr(0, end);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        if (name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.emplace_back(name);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && rest.empty())
            return ERROR_BAD_PATHNAME;
    }
    return ERROR_SUCCESS;
}

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    MakeLower(folded);
    return folded;
}

} // namespace win::registry
