/*
 * Registers the receiver's two routes around one UploadLog. A POST is read through httplib's
 * content reader: each part header opens a new UploadPart, and each chunk after it is counted,
 * hashed and, when the log keeps contents, appended; the finished record then goes into the log.
 * The GET route renders a snapshot of the log as JSON. Both handlers hold a reference to the log,
 * so it must outlive the server.
 */
#include <tools/service/upload/UploadRoutes.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace zunt::service {
namespace {

UploadRecord start_record(const httplib::Request& req)
{
    UploadRecord r;
    r.path = req.path;
    r.user_agent = req.get_header_value("User-Agent");
    r.cookie = req.get_header_value("Cookie");
    r.content_type = req.get_header_value("Content-Type");
    // A missing or non-numeric header reads as 0.
    r.content_length = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    return r;
}

void receive(UploadLog& log, const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader)
{
    UploadRecord record = start_record(req);
    if (!req.is_multipart_form_data()) {
        res.status = 400;
        res.set_content("not a multipart form\n", "text/plain");
        return;
    }
    bool keep = log.KeepsContents();
    // complete is false when the reader could not take in the whole body; the record is logged
    // either way.
    record.complete = reader(
        [&](const httplib::MultipartFormData& header) {
            // The hash starts at the FNV offset, so the chunk callback can chain Fnv1a from the
            // part's first byte.
            record.parts.push_back({header.name, header.filename, header.content_type, {}, 0, kFnvOffset});
            return true;
        },
        [&](const char* data, size_t size) {
            // Relies on the reader giving each part's header before its bytes, so back() is the
            // part these bytes belong to.
            UploadPart& part = record.parts.back();
            if (keep)
                part.content.append(data, size);
            part.size += size;
            part.hash = Fnv1a(part.hash, data, size);
            return true;
        });
    size_t parts = record.parts.size();
    log.Add(std::move(record));
    res.set_content("received " + std::to_string(parts) + " parts\n", "text/plain");
}

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// The log as JSON, the parts' bytes in hexadecimal so that they come back exactly.
nlohmann::json records_json(const UploadLog& log)
{
    nlohmann::json records = nlohmann::json::array();
    for (const UploadRecord& r : log.Records()) {
        nlohmann::json parts = nlohmann::json::array();
        for (const UploadPart& p : r.parts)
            parts.push_back({{"name", p.name}, {"filename", p.filename}, {"content_type", p.content_type},
                             {"size", p.size}, {"hash", p.hash}, {"content_hex", hex(p.content)}});
        records.push_back({{"path", r.path}, {"user_agent", r.user_agent}, {"cookie", r.cookie},
                           {"content_type", r.content_type}, {"content_length", r.content_length},
                           {"complete", r.complete}, {"parts", parts}});
    }
    return records;
}

} // namespace

void AddUploadRoutes(httplib::Server& server, UploadLog& log)
{
    server.Post(log.Path(), [&log](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) { receive(log, req, res, reader); });
    server.Get(log.Path() + "/received", [&log](const httplib::Request&, httplib::Response& res) {
        // Names in the member's code page are not UTF-8: shown replaced rather than failing the
        // whole answer.
        res.set_content(records_json(log).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json");
    });
}

} // namespace zunt::service
