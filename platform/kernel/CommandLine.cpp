#include <platform/kernel/Process.h>

#include <fstream>
#include <iterator>

namespace win {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program's word: quotes group, backslashes are literal.
size_t read_program(std::string_view line, std::string& word)
{
    size_t i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (is_blank(c) && !quoted)
            break;
        else
            word += c;
    }
    return i;
}

// One later word from position i; returns the position after it.
size_t read_word(std::string_view line, size_t i, std::string& word)
{
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < line.size() && line[i] == '"') {
            word.append(backslashes / 2, '\\');
            if (backslashes % 2) {
                word += '"';
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
            continue;
        }
        word.append(backslashes, '\\');
        if (i < line.size() && (quoted || !is_blank(line[i])))
            word += line[i++];
    }
    return i;
}

size_t skip_blanks(std::string_view line, size_t i)
{
    while (i < line.size() && is_blank(line[i]))
        ++i;
    return i;
}

std::string quote(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

} // namespace

std::vector<std::string> CommandLineToArgv(std::string_view command_line)
{
    std::vector<std::string> words;
    if (command_line.empty())
        return words;
    std::string program;
    size_t i = skip_blanks(command_line, read_program(command_line, program));
    words.push_back(std::move(program));
    while (i < command_line.size()) {
        std::string word;
        i = skip_blanks(command_line, read_word(command_line, i, word));
        words.push_back(std::move(word));
    }
    return words;
}

std::string ArgvToCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            line += ' ';
        // The program's word cannot carry a quote; it only needs grouping.
        line += i == 0 && words[0].find_first_of(" \t") != std::string::npos ? "\"" + words[0] + "\"" : quote(words[i]);
    }
    return line;
}

LPSTR GetCommandLine()
{
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == 0) {
                words.push_back(raw.substr(start, i - start));
                start = i + 1;
            }
        }
        return ArgvToCommandLine(words);
    }();
    return line.data();
}

} // namespace win
