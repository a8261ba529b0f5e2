/*
 * Builds the text pieces of the multipart body and the headers that announce it, leaving the
 * sending of file bytes to the caller. The constructor measures every file once and picks a
 * boundary; after that, the object only formats strings from that stored state. VariableParts,
 * then each FileHeader with that file's bytes and a CRLF, then ClosingLine, add up to
 * ContentLength. Windows paths are turned into Linux paths before any file is opened.
 */
#include <ZuntThumbnail/MultipartForm.h>

#include <platform/kernel/Path.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <random>
#include <sys/stat.h>

namespace zunt {
namespace {

constexpr char kBoundaryAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_windows_path(const std::string& path)
{
    auto linux_path = win::ToLinuxPath(path);
    // A path that ToLinuxPath cannot convert yields a null File, which callers treat as
    // unopenable.
    return File(linux_path ? std::fopen(linux_path->c_str(), "rb") : nullptr);
}

std::string random_boundary()
{
    std::random_device device;
    // sizeof counts the terminating NUL, so the range 0..61 covers exactly the 62 letters and
    // digits.
    std::uniform_int_distribution<size_t> pick(0, sizeof kBoundaryAlphabet - 2);
    std::string out = "----ZuntFormBoundary";
    for (size_t i = 0; i < kRandomBoundaryLength; ++i)
        out += kBoundaryAlphabet[pick(device)];
    return out;
}

// Whether the data regions of the file hold the text (a hole reads as zeros, and no boundary
// holds a zero byte); blocks overlap by the text's length so that no occurrence across two
// blocks is missed. A file that cannot be read holds nothing.
bool file_contains(const std::string& path, const std::string& text)
{
    auto linux_path = win::ToLinuxPath(path);
    int fd = linux_path ? open(linux_path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    bool found = false;
    std::vector<char> block(kBoundaryScanBlock + text.size());
    off_t pos = 0;
    // SEEK_DATA skips holes and fails once no data follows pos, which ends the scan. Each data
    // region is scanned up to the hole that ends it.
    for (off_t data; !found && (data = lseek(fd, pos, SEEK_DATA)) >= 0;) {
        off_t hole = lseek(fd, data, SEEK_HOLE);
        // The carry restarts in each region because the zeros of the hole between regions cannot
        // continue a boundary.
        size_t carry = 0;
        for (off_t at = data; !found && at < hole;) {
            ssize_t n = pread(fd, block.data() + carry, kBoundaryScanBlock, at);
            if (n <= 0)
                break;
            std::string_view window(block.data(), carry + static_cast<size_t>(n));
            found = window.find(text) != std::string_view::npos;
            // Keeping the last text.size() - 1 bytes lets a boundary split across two reads be
            // found. For a 44-byte random boundary, 43 bytes move to the front of the next block.
            carry = std::min(window.size(), text.size() - 1);
            std::memmove(block.data(), window.data() + window.size() - carry, carry);
            at += n;
        }
        pos = hole;
    }
    close(fd);
    return found;
}

} // namespace

std::int64_t MeasureFile(const std::string& path)
{
    File f = open_windows_path(path);
    struct stat st {};
    // Anything but a regular file, such as a directory or a device, also measures -1.
    if (!f || fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

std::string CookieHeaderLine(const std::string& cookie)
{
    // Refusing CR and LF keeps the cookie from adding header lines of its own.
    if (cookie.empty() || cookie.find_first_of("\r\n") != std::string::npos)
        return {};
    return "Cookie: " + cookie + "\r\n";
}

std::string QuoteFormName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // Example: the name a"b becomes a%22b; every other byte passes unchanged.
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

std::string FileNameOfPath(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    // Example: C:\pics\a.jpg gives a.jpg, and a path with no separator is returned whole.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

MultipartForm::MultipartForm(std::vector<FormItem> variables, std::vector<FormItem> files)
    : variables_(std::move(variables))
{
    for (FormItem& f : files) {
        // Sizes are fixed here; ContentLength and the worker's byte counts rely on them even if
        // the file changes later.
        std::int64_t size = MeasureFile(f.text);
        files_.push_back({std::move(f), size});
    }
    boundary_ = kFixedBoundary;
    // The fixed boundary is tried first. Each retry draws a fresh random one, and after
    // kBoundaryAttempts draws the last one drawn stands.
    for (int attempt = 0; attempt < kBoundaryAttempts && !boundary_is_clean(boundary_); ++attempt)
        boundary_ = random_boundary();
}

bool MultipartForm::boundary_is_clean(const std::string& boundary) const
{
    for (const FormItem& v : variables_)
        if (v.name.find(boundary) != std::string::npos || v.text.find(boundary) != std::string::npos)
            return false;
    for (const FormFile& f : files_)
        if (f.item.name.find(boundary) != std::string::npos ||
            FileNameOfPath(f.item.text).find(boundary) != std::string::npos || file_contains(f.item.text, boundary))
            return false;
    return true;
}

std::string MultipartForm::VariableParts() const
{
    std::string out;
    for (const FormItem& v : variables_)
        out += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + QuoteFormName(v.name) + "\"\r\n\r\n" +
               v.text + "\r\n";
    return out;
}

std::string MultipartForm::FileHeader(size_t index) const
{
    const FormFile& f = files_[index];
    return "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + QuoteFormName(f.item.name) +
           "\"; filename=\"" + QuoteFormName(FileNameOfPath(f.item.text)) +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string MultipartForm::ClosingLine() const { return "--" + boundary_ + "--\r\n"; }

std::uint64_t MultipartForm::TotalFileBytes() const
{
    std::uint64_t total = 0;
    for (const FormFile& f : files_)
        total += f.size > 0 ? static_cast<std::uint64_t>(f.size) : 0;
    return total;
}

std::uint64_t MultipartForm::ContentLength() const
{
    std::uint64_t length = VariableParts().size() + ClosingLine().size() + TotalFileBytes();
    // Each file part is its header, its measured bytes and the CRLF after them, hence the 2.
    // Example: with no variables and no files, only the closing line remains, 38 bytes with the
    // fixed boundary.
    for (size_t i = 0; i < files_.size(); ++i)
        length += FileHeader(i).size() + 2;
    return length;
}

std::string MultipartForm::RequestHeaders(const std::string& cookie_line) const
{
    // cookie_line goes in as given, so it must be empty or already end in CRLF, as
    // CookieHeaderLine returns it.
    return "Accept: */*\r\n" + cookie_line + "Content-Type: multipart/form-data; boundary=" + boundary_ +
           "\r\nContent-Length: " + std::to_string(ContentLength()) + "\r\n";
}

} // namespace zunt
