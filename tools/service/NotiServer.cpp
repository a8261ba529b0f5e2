/*
 * Runs the notification side of the service. One accept thread polls every bound listener together
 * with a wake pipe, and each accepted connection gets its own thread that decodes packets, records
 * them and answers sign-in, box-tree and unread requests. m_lock guards the connection list and
 * each connection's socket number, which the serving threads share with control calls such as
 * SendToAll and DisconnectAll. Stop wakes the accept thread through the pipe, then shuts down and
 * joins every connection before it closes the listeners and the pipe.
 */
#include <tools/service/NotiServer.h>

#include <tools/service/WirePacket.h>

#include <platform/base/Text.h>
#include <shared/crypto/CSeedHexText.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace service {

namespace {

// Bytes read per recv. A packet split across reads is put back together by the decoder.
constexpr std::size_t kReadChunk = 4096;
constexpr int kListenBacklog = 16;
// The refusal code of a sign-in whose ID or password is wrong.
constexpr int kRefusedCode = 2;

// The packet types the member's data answers (and is sent as).
constexpr std::int32_t kBoxListType = 3, kBoxTreeType = 8, kUnreadType = 21;

// The member's data: a group heading above the member's boxes, boxes of other members linked to
// the first two of them (one with posts the member has not read), and a count for each badge.
constexpr char kMemberGroup[] = "내 준트";
// memberBox is a 1-based index into the member's box names. A row is sent only when at least that
// many names exist.
struct LinkedBox {
    long memberBox;
    long owner;
    long box;
    const char* title;
    bool unread;
};
const LinkedBox kLinkedBoxes[] = {
    {1, 2002, 501, "친구의 제주도 여행기", true},
    {2, 2003, 502, "곰돌이 요리 교실", false},
    {2, 2004, 503, "주말 사진관", false},
};
// Pairs of badge number and count, sent after an accepted sign-in when member data is on.
const std::vector<std::vector<std::string>> kMemberCounters = {{"0", "3"}, {"1", "2"}, {"2", "12"},
                                                               {"3", "1"}, {"4", "5"}, {"6", "8"}};

// Returns a listening IPv4 socket, or -1 when bind or listen fails. SO_REUSEADDR lets a restart
// bind a port that still has connections lingering from the last run.
int Listen(const std::string& address, int port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(s, kListenBacklog) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a write to a closed
// peer return an error instead of raising SIGPIPE. A zero or negative result stops with false,
// possibly after part was sent.
bool SendAll(int s, const char* bytes, std::size_t n)
{
    while (n > 0) {
        const ssize_t sent = send(s, bytes, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Letters and digits pass through, a space becomes '+', and every other byte becomes %xx in
// lowercase hex, so "a b/" gives "a+b%2f". hex holds the '%', two digits and the terminator.
std::string UrlEncode(const std::string& bytes)
{
    std::string out;
    char hex[4];
    for (unsigned char c : bytes) {
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

// Reverses UrlEncode. A '%' is decoded only when two hex digits follow it, and otherwise it is
// kept literally: "%2f" gives "/", while "%2" stays "%2".
std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            out += text[i];
    }
    return out;
}

} // namespace

// The struct is owned by the unique_ptr in m_connections, while its serving thread holds only a
// raw pointer. The struct must therefore stay alive until that thread is joined. alive turns false
// in the same locked step that sets socket to -1.
struct NotiServer::Connection {
    int socket = -1; // -1 once closed; read and written under m_lock after the serving thread starts
    int port = 0;
    std::atomic<bool> alive{true};
    std::thread thread;
};

NotiServer::NotiServer(const ServiceOptions& options, ServiceRecord& record) : m_options(options), m_record(record) {}

NotiServer::~NotiServer() { Stop(); }

std::string NotiServer::ProtectedPassword(const std::string& password, const std::string& keyText)
{
    // The password is converted to CP949, and the UTF-8 bytes are kept if conversion fails. It is
    // then URL-encoded and encrypted under the given key text, or under the class's built-in key
    // text when none is given.
    const std::string wire = win::Utf8ToCp949(password).value_or(password);
    CSeedHexText seed(keyText.empty() ? CSeedHexText::kBuiltInKeyText : std::string_view(keyText));
    return seed.Encrypt(UrlEncode(wire));
}

// Ports that fail to bind are skipped, so the returned list may be shorter than notiPorts or
// empty. If the wake pipe cannot be created, it returns empty without starting the accept thread.
std::vector<int> NotiServer::Start()
{
    std::vector<int> bound;
    for (int port : m_options.notiPorts) {
        const int s = Listen(m_options.notiAddress, port);
        if (s >= 0) {
            m_listeners.emplace_back(s, port);
            bound.push_back(port);
        }
    }
    if (pipe2(m_wake, O_CLOEXEC) != 0)
        return {};
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return bound;
}

void NotiServer::AcceptLoop()
{
    // Entry 0 is the wake pipe's read end, and entry i for i >= 1 matches m_listeners[i - 1].
    // m_listeners must not change while this loop runs.
    std::vector<pollfd> entries{{m_wake[0], POLLIN, 0}};
    for (const auto& [s, port] : m_listeners)
        entries.push_back({s, POLLIN, 0});
    for (;;) {
        // A failed poll, for example one interrupted by a signal, is retried.
        if (poll(entries.data(), entries.size(), -1) < 0)
            continue;
        // Any event on the wake pipe ends the loop, whether it is data, a hangup or an error.
        if (entries[0].revents)
            return;
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (entries[i].revents & POLLIN)
                Accept(m_listeners[i - 1].first, m_listeners[i - 1].second);
    }
}

void NotiServer::Accept(int listener, int port)
{
    const int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0)
        return;
    const int one = 1;
    // With TCP_NODELAY, the small answer packets go out without waiting to be coalesced.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto connection = std::make_unique<Connection>();
    connection->socket = s;
    connection->port = port;
    Connection* raw = connection.get();
    std::vector<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Connections whose client left are let go here, so that they do not pile up.
        for (auto it = m_connections.begin(); it != m_connections.end();)
            if ((*it)->socket < 0) {
                ended.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        m_record.Add("connections", {{"port", port}});
        // The thread starts while the lock is held. If its client leaves at once, the thread
        // blocks on m_lock when it tries to close, and by then the connection is already in the
        // list.
        connection->thread = std::thread([this, raw] { Serve(raw); });
        m_connections.push_back(std::move(connection));
    }
    // Their threads have left the lock for good; they are joined outside it.
    for (const auto& gone : ended)
        gone->thread.join();
}

// recv blocks without holding the lock, and only the closing step takes it. The WireDecoder keeps
// partial packets between reads, and every complete packet is handled on this thread in the order
// it arrived.
void NotiServer::Serve(Connection* connection)
{
    WireDecoder decoder;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = recv(connection->socket, chunk, sizeof chunk, 0);
        if (got <= 0) {
            // The client closed (or the server shut the socket down): the server's end is closed
            // too, under the lock that the senders hold, so that no send meets a number reused.
            std::lock_guard<std::mutex> lock(m_lock);
            connection->alive = false;
            close(connection->socket);
            connection->socket = -1;
            return;
        }
        decoder.Feed(chunk, static_cast<std::size_t>(got));
        WirePacket packet;
        while (decoder.Next(&packet))
            Handle(connection, packet.type, packet.body);
    }
}

// The body is split into line fields. The record keeps a lossy UTF-8 conversion of the CP949
// fields, while the answer methods get the raw fields. Type 1 is always answered, box-tree and
// unread requests are answered only with member data, and every other type is only recorded.
void NotiServer::Handle(Connection* connection, std::int32_t type, const std::string& body)
{
    std::vector<std::string> fields = SplitLines(body);
    nlohmann::json texts = nlohmann::json::array();
    for (const std::string& field : fields)
        texts.push_back(win::FromUtf16Lossy(win::ToUtf16Lossy(field, win::CP_949)));
    m_record.Add("packets", {{"type", type}, {"fields", texts}, {"port", connection->port}});
    if (type == 1)
        AnswerSignIn(connection, fields);
    else if (type == kBoxTreeType && m_options.memberData)
        AnswerBoxTree(connection);
    else if (type == kUnreadType && m_options.memberData)
        AnswerUnread(connection);
}

void NotiServer::Send(Connection* connection, std::int32_t type, const std::string& body)
{
    // Writes on the connection's socket without taking m_lock, from the connection's own serving
    // thread.
    const std::string wire = EncodePacket(type, body);
    SendAll(connection->socket, wire.data(), wire.size());
}

// Sends two packets in order. The first is the box tree: a group row "G1" followed by one row per
// box name numbered from 1, preceded by the row count. The second is the linked boxes whose member
// box exists. With two box names, the tree has three rows and all three linked boxes go out; with
// one name, only the first does.
void NotiServer::AnswerBoxTree(Connection* connection)
{
    std::vector<std::vector<std::string>> tree = {{"G1", ToWireText(kMemberGroup)}};
    const std::vector<std::string> names = BoxNames(m_options);
    for (std::size_t i = 0; i < names.size(); ++i)
        tree.push_back({std::to_string(i + 1), ToWireText(names[i])});
    Send(connection, kBoxTreeType, JoinBody({std::to_string(tree.size())}, tree));
    std::vector<std::vector<std::string>> linked;
    for (const LinkedBox& box : kLinkedBoxes)
        if (box.memberBox <= static_cast<long>(names.size()))
            linked.push_back({std::to_string(box.memberBox), std::to_string(box.owner), std::to_string(box.box),
                              ToWireText(box.title), box.unread ? "1" : "0"});
    Send(connection, kBoxListType, JoinBody({"0", std::to_string(linked.size())}, linked));
}

// Only entries marked unread are listed, each as box, owner and title, after a count field.
void NotiServer::AnswerUnread(Connection* connection)
{
    std::vector<std::vector<std::string>> unread;
    for (const LinkedBox& box : kLinkedBoxes)
        if (box.unread)
            unread.push_back({std::to_string(box.box), std::to_string(box.owner), ToWireText(box.title)});
    Send(connection, kUnreadType, JoinBody({std::to_string(unread.size())}, unread));
}

// The ID is converted from CP949 to UTF-8 before the accounts lookup. The password field is
// URL-decoded and compared with ProtectedPassword of the account's stored password, so the
// notifier's encrypted text must match exactly. An unknown ID and a wrong password get the same
// refusal.
void NotiServer::AnswerSignIn(Connection* connection, const std::vector<std::string>& fields)
{
    const std::string member = win::FromUtf16Lossy(win::ToUtf16Lossy(fields[0], win::CP_949));
    const std::string sent = fields.size() > 1 ? UrlDecode(fields[1]) : std::string();
    const auto account = m_options.accounts.find(member);
    const bool accepted =
        account != m_options.accounts.end() && sent == ProtectedPassword(account->second, m_options.seedKeyText);
    m_record.Add("noti_logins", {{"id", member}, {"password", sent}, {"accepted", accepted}});
    // The home name is the stand-in's own text, in UTF-8; the wire carries CP949.
    const std::string home = std::to_string(m_options.serviceNumber) + ";" + ToWireText(m_options.homeName);
    // Without member data, the two fixed counter rows are sent instead of kMemberCounters.
    const std::vector<std::vector<std::string>> counters =
        m_options.memberData ? kMemberCounters : std::vector<std::vector<std::string>>{{"0", "3"}, {"1", "0"}};
    // An accepted body carries "0", the home text, the counter-row count and the rows. A refused
    // body carries only the refusal code.
    const std::string body = accepted ? JoinBody({"0", home, std::to_string(counters.size())}, counters)
                                      : std::to_string(kRefusedCode);
    const std::string wire = EncodePacket(1, body);
    SendAll(connection->socket, wire.data(), wire.size());
}

// Holds m_lock for the whole call, so no serving thread can close a socket and have its number
// reused mid-send. A connection counts as reached only if every byte went out; in bytewise mode,
// the first failed byte stops sending to that connection.
int NotiServer::SendToAll(const std::string& bytes, bool bytewise)
{
    std::lock_guard<std::mutex> lock(m_lock);
    int reached = 0;
    for (const auto& connection : m_connections) {
        if (!connection->alive)
            continue;
        bool ok = true;
        if (bytewise)
            for (std::size_t i = 0; ok && i < bytes.size(); ++i)
                ok = SendAll(connection->socket, &bytes[i], 1);
        else
            ok = SendAll(connection->socket, bytes.data(), bytes.size());
        reached += ok ? 1 : 0;
    }
    return reached;
}

// shutdown, rather than close, makes the serving thread's blocking recv return, and that thread
// then closes the socket itself under the lock. Swapping out the list empties m_connections. The
// joins happen after the lock is released because each thread needs the lock to finish. The count
// covers only connections still open.
int NotiServer::DisconnectAll()
{
    std::vector<std::unique_ptr<Connection>> closing;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& connection : m_connections)
            if (connection->socket >= 0) {
                shutdown(connection->socket, SHUT_RDWR);
                ++count;
            }
        closing.swap(m_connections);
    }
    // Each serving thread closes its own socket as its read ends, taking the lock to do it.
    for (const auto& connection : closing)
        connection->thread.join();
    return count;
}

int NotiServer::ConnectionCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    int alive = 0;
    for (const auto& connection : m_connections)
        alive += connection->alive ? 1 : 0;
    return alive;
}

void NotiServer::Stop()
{
    // The accept thread is joined only if the wake byte was written, since it leaves its loop only
    // on a pipe event.
    if (m_acceptThread.joinable()) {
        const char wake = 1;
        if (write(m_wake[1], &wake, 1) == 1)
            m_acceptThread.join();
    }
    // Every serving thread is joined before the listeners and the pipe ends are closed.
    // Descriptors are reset to -1, so a second Stop, such as the one from the destructor, closes
    // nothing again.
    DisconnectAll();
    for (const auto& [s, port] : m_listeners)
        close(s);
    m_listeners.clear();
    for (int& fd : m_wake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

} // namespace service
