/*
 * Registers three routes that share one BoardState through a shared_ptr captured by each handler,
 * so the state lives as long as the server keeps the handlers. POST /board/notices replaces a
 * box's prepared notice text and count. GET /TVNewPost.zt logs its query and serves "OK", that
 * count and that text. GET /board/requests returns the logged queries as JSON. One mutex guards
 * the state, since httplib may run handlers on several threads at once.
 */
#include "BoardRoutes.h"

#include <tools/service/WirePacket.h>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zunt::service {

namespace {

struct BoardState {
    std::mutex lock;
    std::map<long, std::string> pages; // box -> the notices' part of the page, in CP949
    // Notice count per box, sent as the page's second line.
    std::map<long, std::size_t> counts;
    // Query strings of every new-post request, in arrival order.
    std::vector<std::string> requests;
};

// The box a query names: the linked box when there is one, else boxID.
long BoxOf(const httplib::Request& req)
{
    // linkedBoxID wins even when boxID is also given; with neither, or with non-numeric text, the
    // box is 0.
    const std::string key = req.has_param("linkedBoxID") ? "linkedBoxID" : "boxID";
    return req.has_param(key) ? std::atol(req.get_param_value(key).c_str()) : 0;
}

} // namespace

void AddBoardRoutes(httplib::Server& server)
{
    auto state = std::make_shared<BoardState>();
    server.Post("/board/notices", [state](const httplib::Request& req, httplib::Response& res) {
        // Parses without exceptions: bad JSON yields a discarded value and a 400.
        const nlohmann::json notices = nlohmann::json::parse(req.body, nullptr, false);
        if (notices.is_discarded() || !notices.is_array() || !req.has_param("box")) {
            res.status = 400;
            return;
        }
        std::string page;
        // A missing field becomes 0 or an empty text, so {"post":5,"name":"a"} gives "5", ESC,
        // "a", ESC, ESC, line feed.
        for (const auto& n : notices)
            page += std::to_string(n.value("post", 0L)) + '\x1b' + ::service::ToWireText(n.value("name", "")) + '\x1b' +
                    ::service::ToWireText(n.value("body", "")) + '\x1b' + ::service::ToWireText(n.value("tag", "")) + '\n';
        std::lock_guard guard(state->lock);
        const long box = std::atol(req.get_param_value("box").c_str());
        // Replaces the box's earlier notices rather than adding to them.
        state->pages[box] = page;
        state->counts[box] = notices.size();
        res.set_content("{}", "application/json");
    });
    server.Get("/board/requests", [state](const httplib::Request&, httplib::Response& res) {
        std::lock_guard guard(state->lock);
        res.set_content(nlohmann::json(state->requests).dump(), "application/json");
    });
    server.Get("/TVNewPost.zt", [state](const httplib::Request& req, httplib::Response& res) {
        std::string page;
        {
            std::lock_guard guard(state->lock);
            const auto query = req.target.find('?');
            state->requests.push_back(query == std::string::npos ? "" : req.target.substr(query + 1));
            const long box = BoxOf(req);
            // operator[] inserts an empty entry for a box never posted, so that box answers
            // "OK\n0\n".
            page = "OK\n" + std::to_string(state->counts[box]) + "\n" + state->pages[box];
        }
        // Shared, so the provider, which is called repeatedly after the handler returns, still
        // owns the text.
        auto body = std::make_shared<std::string>(std::move(page));
        res.set_chunked_content_provider("text/plain", [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            // A 20-byte page goes out as chunks of 7, 7 and 6 bytes; the call at offset 20 ends
            // the stream.
            const std::size_t n = std::min(kBoardChunkBytes, body->size() - offset);
            return sink.write(body->data() + offset, n);
        });
    });
}

} // namespace zunt::service
