#include <tools/service/upload/UploadRoutes.h>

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
    record.complete = reader(
        [&](const httplib::MultipartFormData& header) {
            record.parts.push_back({header.name, header.filename, header.content_type, {}, 0, kFnvOffset});
            return true;
        },
        [&](const char* data, size_t size) {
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

} // namespace

void AddUploadRoutes(httplib::Server& server, UploadLog& log)
{
    server.Post(log.Path(), [&log](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) { receive(log, req, res, reader); });
}

} // namespace zunt::service
