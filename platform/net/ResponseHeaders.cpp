#include <platform/net/ResponseHeaders.h>

#include <charconv>
#include <cstdint>

namespace win {
namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool ResponseHeaders::Add(std::string_view line)
{
    if (line.starts_with("HTTP/")) {
        Start(line);
        return raw_.size() <= kMaxHeaderBytes;
    }
    if (raw_.size() + line.size() > kMaxHeaderBytes)
        return false;
    std::string_view text = Trim(line);
    raw_.append(text);
    raw_.append("\r\n");
    if (text.empty())
        complete_ = true;
    return true;
}

void ResponseHeaders::Start(std::string_view status_line)
{
    std::string_view text = Trim(status_line);
    raw_.assign(text);
    raw_.append("\r\n");
    complete_ = false;
    status_ = 0;
    std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return;
    std::string_view code = text.substr(space + 1, 3);
    int value = 0;
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    if (error == std::errc() && end == code.data() + code.size() && code.size() == 3)
        status_ = value;
}

std::string ResponseHeaders::StatusText() const
{
    std::string_view first = std::string_view(raw_).substr(0, raw_.find("\r\n"));
    std::size_t space = first.find(' ');
    if (space == std::string_view::npos)
        return {};
    space = first.find(' ', space + 1);
    return space == std::string_view::npos ? std::string() : std::string(first.substr(space + 1));
}

std::optional<std::string> ResponseHeaders::Find(std::string_view name) const
{
    std::string_view rest = raw_;
    std::size_t end = rest.find("\r\n");
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    while (!rest.empty()) {
        end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && SameName(Trim(line.substr(0, colon)), name))
            return std::string(Trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::optional<ULONGLONG> ResponseHeaders::ContentLength() const
{
    std::optional<std::string> text = Find("Content-Length");
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    if (*first < '0' || *first > '9')
        return std::nullopt;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return static_cast<ULONGLONG>(value);
}

} // namespace win
