#pragma once

// The service's upload receiver: a POST of multipart/form-data to the log's path is taken apart
// part by part as it streams in and recorded in the log; the answer is 200 with a short text
// naming the parts. Anything else posted there is refused with 400. GET of the path with
// "/received" added answers what was recorded, as JSON (the parts' bytes in hexadecimal).

#include <tools/service/upload/UploadLog.h>

#include <httplib.h>

namespace zunt::service {

void AddUploadRoutes(httplib::Server& server, UploadLog& log);

} // namespace zunt::service
