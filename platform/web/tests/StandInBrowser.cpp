// A browser that speaks just enough of the protocol on its pipe (commands on fd 3, answers and
// events on fd 4) to stage what a real one does only now and then. Every command is answered
// with an empty result, except:
// - Browser.getVersion, answered after STAND_IN_VERSION_DELAY_MS milliseconds (default 0);
// - Stand.burst {count}: stops reading commands while it writes `count` events of a window
//   opened by a page, then answers.
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kCommands = 3;
constexpr int kAnswers = 4;

bool WriteAll(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(kAnswers, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Send(const nlohmann::json& message)
{
    return WriteAll(message.dump() + std::string(1, '\0'));
}

bool Answer(const nlohmann::json& command)
{
    const std::string method = command.value("method", "");
    nlohmann::json result = nlohmann::json::object();
    if (method == "Browser.getVersion") {
        const char* delay = std::getenv("STAND_IN_VERSION_DELAY_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 0));
        result["product"] = "stand-in";
    } else if (method == "Stand.burst") {
        const int count = command["params"].value("count", 0);
        for (int i = 0; i < count; ++i) {
            nlohmann::json info{{"targetId", "opened-" + std::to_string(i)}, {"openerId", "page"}, {"type", "page"}};
            if (!Send({{"method", "Target.targetCreated"}, {"params", {{"targetInfo", info}}}}))
                return false;
        }
    }
    return Send({{"id", command.value("id", 0)}, {"result", result}});
}

} // namespace

int main()
{
    std::string buffer;
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(kCommands, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        // Only the bytes just read can end a command: the rest of the buffer was searched before.
        std::size_t start = 0, from = buffer.size();
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = buffer.find('\0', from)) != std::string::npos; from = start = end + 1) {
            const nlohmann::json command = nlohmann::json::parse(buffer.substr(start, end - start), nullptr, false);
            if (command.is_object() && command.contains("id") && !Answer(command))
                return 0;
        }
        buffer.erase(0, start);
    }
}
