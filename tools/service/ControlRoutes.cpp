/*
 * Registers the control interface's HTTP routes. Some routes build a packet or take raw bytes and
 * push them to every notification connection, and the others report connection counts, read the
 * service record or clear it. Each handler captures the NotiServer or the ServiceRecord by
 * reference, so both must outlive the HTTP server.
 */
#include <tools/service/ServiceCore.h>

#include <tools/service/WirePacket.h>

namespace service {

namespace {

constexpr char kJson[] = "application/json";

// A packet from the control request's JSON: texts go out in CP949.
bool BuildPacket(const httplib::Request& req, std::string* wire)
{
    // Parsing does not throw: an empty body counts as an empty object, and malformed JSON gives a
    // discarded value, which the caller answers with 400.
    const nlohmann::json spec = nlohmann::json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
    if (spec.is_discarded() || !req.has_param("type"))
        return false;
    std::vector<std::string> fields;
    for (const auto& field : spec.value("fields", nlohmann::json::array()))
        fields.push_back(ToWireText(field.get<std::string>()));
    std::vector<std::vector<std::string>> items;
    // Each element of "items" becomes one row, and every entry of that row goes through
    // ToWireText, so {"items":[["1","a"]]} gives one row of two fields.
    for (const auto& item : spec.value("items", nlohmann::json::array())) {
        items.emplace_back();
        for (const auto& sub : item)
            items.back().push_back(ToWireText(sub.get<std::string>()));
    }
    *wire = EncodePacket(std::stoi(req.get_param_value("type")), JoinBody(fields, items));
    return true;
}

void Reached(httplib::Response& res, int count) { res.set_content(nlohmann::json{{"reached", count}}.dump(), kJson); }

} // namespace

void RegisterControlRoutes(httplib::Server& server, NotiServer& noti, ServiceRecord& record)
{
    server.Post("/control/send", [&noti](const httplib::Request& req, httplib::Response& res) {
        std::string wire;
        if (!BuildPacket(req, &wire)) {
            res.status = 400;
            return;
        }
        // With bytewise=1 every byte goes out in its own send call. The reply counts the
        // connections that received the whole packet.
        Reached(res, noti.SendToAll(wire, req.get_param_value("bytewise") == "1"));
    });
    server.Post("/control/raw", [&noti](const httplib::Request& req, httplib::Response& res) {
        // The body is sent exactly as received, with no packet framing and no text conversion.
        Reached(res, noti.SendToAll(req.body, req.get_param_value("bytewise") == "1"));
    });
    server.Post("/control/disconnect", [&noti](const httplib::Request&, httplib::Response& res) {
        Reached(res, noti.DisconnectAll());
    });
    server.Get("/control/connections", [&noti](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json{{"connections", noti.ConnectionCount()}}.dump(), kJson);
    });
    server.Get("/control/received", [&record](const httplib::Request&, httplib::Response& res) {
        res.set_content(record.Snapshot().dump(), kJson);
    });
    // Every post the posting forms stored, in order, each field as the form sent it.
    server.Get("/control/posts", [&record](const httplib::Request&, httplib::Response& res) {
        const nlohmann::json snapshot = record.Snapshot();
        // If no post has been stored yet, the record has no "posts" key and the reply is an empty
        // array.
        res.set_content(snapshot.value("posts", nlohmann::json::array()).dump(), kJson);
    });
    server.Post("/control/clear", [&record](const httplib::Request&, httplib::Response& res) {
        record.Clear();
        res.set_content("{}", kJson);
    });
}

} // namespace service
