#pragma once

// The multipart/form-data body of an upload (RFC 2046 boundaries, RFC 7578 form parts) and the
// request headers that announce it.
//
// The control's fixed boundary is kept whenever no part contains it; otherwise a random one is
// drawn and checked against every name, value, file name and file byte. Field and file names are
// quoted, with '"', CR and LF percent-encoded as browsers send them, so that no text can close
// its part early. The length is 64-bit and counts the files at the sizes measured here; the
// worker sends exactly that many bytes of each file or ends the request.

#include <platform/base/Types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zunt {

inline constexpr char kFixedBoundary[] = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
inline constexpr size_t kRandomBoundaryLength = 24;
inline constexpr int kBoundaryAttempts = 8;
// The block in which file bytes are searched for the boundary.
inline constexpr size_t kBoundaryScanBlock = 1 << 16;

struct FormItem {
    std::string name;
    // A form variable's value, or an upload file's path (a Windows path).
    std::string text;
};

struct FormFile {
    FormItem item;
    // The size measured when the upload started; -1 when the file could not be opened then, so
    // that it fails when its turn comes.
    std::int64_t size = -1;
};

class MultipartForm {
public:
    MultipartForm(std::vector<FormItem> variables, std::vector<FormItem> files);

    const std::string& Boundary() const { return boundary_; }
    const std::vector<FormFile>& Files() const { return files_; }
    // Every variable's part, in order.
    std::string VariableParts() const;
    std::string FileHeader(size_t index) const;
    std::string ClosingLine() const;
    std::uint64_t ContentLength() const;
    std::uint64_t TotalFileBytes() const;
    // The request headers in order: Accept, the cookie line when given, Content-Type, Content-Length.
    std::string RequestHeaders(const std::string& cookie_line) const;

private:
    bool boundary_is_clean(const std::string& boundary) const;

    std::vector<FormItem> variables_;
    std::vector<FormFile> files_;
    std::string boundary_;
};

// "Cookie: <text>\r\n", or nothing when the text is empty or holds CR or LF.
std::string CookieHeaderLine(const std::string& cookie);
// The name as it stands between the quotes of a Content-Disposition parameter.
std::string QuoteFormName(const std::string& name);
// The last component of a Windows or Linux path.
std::string FileNameOfPath(const std::string& path);
// The size of a file by Windows path, or -1 when it cannot be opened for reading.
std::int64_t MeasureFile(const std::string& path);

} // namespace zunt
