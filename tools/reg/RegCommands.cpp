#include "RegCommands.h"

#include "RegFormat.h"

#include <platform/base/Prefix.h>
#include <platform/base/Text.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <vector>

using namespace win;

namespace reg {

namespace {

// Room for any key name and its terminator.
constexpr DWORD kKeyNameBuffer = kMaxKeyNameLength + 1;
// How often a listing starts again when another process changes the key while it is read.
constexpr int kListAttempts = 5;

constexpr const char* kCompleted = "The operation completed successfully.";

struct Value {
    std::string name;
    DWORD type = 0;
    std::string data;
};

// A key opened for the length of a command.
class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    DWORD Open(HKEY root, const std::string& path, REGSAM access)
    {
        return RegOpenKeyEx(root, path.c_str(), 0, access, &key_);
    }
    DWORD Create(HKEY root, const std::string& path)
    {
        return RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::string Child(const std::string& path, const std::string& name)
{
    return path.empty() ? name : name.empty() ? path : path + "\\" + name;
}

std::string FullPath(const RegArguments& args)
{
    return Child(RootName(args.root), args.path);
}

DWORD ListSubKeys(HKEY key, std::vector<std::string>& names)
{
    names.clear();
    char name[kKeyNameBuffer];
    for (DWORD i = 0;; ++i) {
        DWORD size = kKeyNameBuffer;
        DWORD error = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (error)
            return error;
        names.emplace_back(name, size);
    }
}

DWORD TryListValues(HKEY key, std::vector<Value>& values)
{
    values.clear();
    DWORD count = 0, max_name = 0, max_data = 0;
    if (DWORD error = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &max_name,
                                      &max_data, nullptr, nullptr))
        return error;
    std::string name(max_name + 1, '\0');
    std::string data(max_data, '\0');
    for (DWORD i = 0; i < count; ++i) {
        DWORD name_size = max_name + 1, data_size = max_data;
        Value value;
        DWORD error = RegEnumValue(key, i, name.data(), &name_size, nullptr, &value.type,
                                   reinterpret_cast<BYTE*>(data.data()), &data_size);
        if (error == ERROR_NO_MORE_ITEMS)
            break;
        if (error)
            return error;
        value.name.assign(name.data(), name_size);
        value.data.assign(data.data(), data_size);
        values.push_back(std::move(value));
    }
    return ERROR_SUCCESS;
}

DWORD ListValues(HKEY key, std::vector<Value>& values)
{
    DWORD error = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < kListAttempts && error == ERROR_MORE_DATA; ++attempt)
        error = TryListValues(key, values);
    return error;
}

// The path with each name spelt as the registry keeps it, so that output does not depend on how
// the key was asked for.
DWORD StoredPath(HKEY root, const std::string& path, std::string& stored)
{
    stored.clear();
    std::string parent;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t end = std::min(path.find('\\', start), path.size());
        std::string wanted = path.substr(start, end - start);
        start = end + 1;
        OpenedKey key;
        if (DWORD error = key.Open(root, parent, KEY_ENUMERATE_SUB_KEYS))
            return error;
        if (DWORD error = ListSubKeys(key.get(), names))
            return error;
        auto same = [&](const std::string& name) { return EqualsNoCase(name, wanted); };
        auto found = std::find_if(names.begin(), names.end(), same);
        if (found == names.end())
            return ERROR_FILE_NOT_FOUND;
        parent = stored = Child(stored, *found);
    }
    return ERROR_SUCCESS;
}

bool Confirm(const std::string& question)
{
    std::cout << question << " (Yes/No)? " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    std::cout << '\n';
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void PrintValue(std::ostream& out, const Value& value)
{
    out << "    " << (value.name.empty() ? "(Default)" : value.name) << "    " << TypeName(value.type) << "    "
        << DisplayData(value.type, value.data) << '\n';
}

// The values of a key that `reg query` shows: all of them, or the one asked for.
bool Selected(const RegArguments& args, const Value& value)
{
    return !args.value || EqualsNoCase(*args.value, value.name);
}

DWORD QueryKey(const RegArguments& args, const std::string& path, std::ostream& out, bool& found)
{
    OpenedKey key;
    if (DWORD error = key.Open(args.root, path, KEY_READ))
        return error;
    std::vector<Value> values;
    std::vector<std::string> subkeys;
    if (DWORD error = ListValues(key.get(), values))
        return error;
    if (DWORD error = ListSubKeys(key.get(), subkeys))
        return error;
    std::string full = Child(RootName(args.root), path);
    // With /v a key shows only when it holds the value asked for.
    bool shown = false;
    auto show = [&] {
        if (!shown)
            out << full << '\n';
        shown = true;
    };
    if (!args.value)
        show();
    for (const Value& value : values) {
        if (Selected(args, value)) {
            show();
            found = true;
            PrintValue(out, value);
        }
    }
    if (shown)
        out << '\n';
    for (const std::string& name : subkeys) {
        if (!args.recursive) {
            if (!args.value)
                out << full << '\\' << name << '\n';
        } else if (DWORD error = QueryKey(args, Child(path, name), out, found)) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

DWORD ExportKey(HKEY root, const std::string& path, std::ostream& out)
{
    OpenedKey key;
    if (DWORD error = key.Open(root, path, KEY_READ))
        return error;
    std::vector<Value> values;
    std::vector<std::string> subkeys;
    if (DWORD error = ListValues(key.get(), values))
        return error;
    if (DWORD error = ListSubKeys(key.get(), subkeys))
        return error;
    out << '\n' << ExportKeyLine(Child(RootName(root), path)) << '\n';
    for (const Value& value : values)
        out << ExportValue(value.name, value.type, value.data) << '\n';
    for (const std::string& name : subkeys) {
        if (DWORD error = ExportKey(root, Child(path, name), out))
            return error;
    }
    return ERROR_SUCCESS;
}

DWORD DeleteAllValues(HKEY key)
{
    std::vector<Value> values;
    if (DWORD error = ListValues(key, values))
        return error;
    for (const Value& value : values) {
        DWORD error = RegDeleteValue(key, value.name.c_str());
        if (error && error != ERROR_FILE_NOT_FOUND)
            return error;
    }
    return ERROR_SUCCESS;
}

} // namespace

int Fail(const std::string& message)
{
    std::cerr << "ERROR: " << message << '\n';
    return 1;
}

int Fail(DWORD error)
{
    if (error == ERROR_BADDB || error == ERROR_REGISTRY_CORRUPT) {
        return Fail("the registry database " + PrefixDirectory() + "/registry.db is damaged (" + ErrorText(error) +
                    "). It was left exactly as it is; move it aside to start an empty registry.");
    }
    if (error == ERROR_FILE_NOT_FOUND)
        return Fail("The system was unable to find the specified registry key or value.");
    return Fail(std::string(ErrorText(error)) + " (" + std::to_string(error) + ")");
}

int Query(const RegArguments& args, std::ostream& out)
{
    bool found = false;
    std::string path;
    if (DWORD error = StoredPath(args.root, args.path, path))
        return Fail(error);
    out << '\n';
    if (DWORD error = QueryKey(args, path, out, found))
        return Fail(error);
    if (args.value && !found)
        return Fail(ERROR_FILE_NOT_FOUND);
    return 0;
}

int Add(const RegArguments& args, std::ostream& out)
{
    std::optional<DWORD> type = ParseType(args.type);
    if (!type)
        return Fail("unknown type " + args.type);
    std::string bytes, message;
    if (args.value && !ParseData(*type, args.data, bytes, message))
        return Fail(message);
    OpenedKey key;
    if (DWORD error = key.Create(args.root, args.path))
        return Fail(error);
    if (args.value) {
        const char* name = args.value->c_str();
        bool exists = RegQueryValueEx(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        if (exists && !args.force && !Confirm("Value " + (args.value->empty() ? "(Default)" : *args.value) +
                                              " exists, overwrite"))
            return Fail("The operation was cancelled.");
        DWORD error = RegSetValueEx(key.get(), name, 0, *type, reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<DWORD>(bytes.size()));
        if (error)
            return Fail(error);
    }
    out << kCompleted << '\n';
    return 0;
}

int Delete(const RegArguments& args, std::ostream& out)
{
    bool whole_key = !args.value && !args.all_values;
    std::string what = whole_key ? "the registry key " + FullPath(args)
                       : args.all_values ? "all values of the registry key " + FullPath(args)
                                         : "the registry value " + (args.value->empty() ? "(Default)" : *args.value);
    OpenedKey key;
    if (DWORD error = key.Open(args.root, args.path, KEY_ALL_ACCESS))
        return Fail(error);
    if (!args.force && !Confirm("Permanently delete " + what))
        return Fail("The operation was cancelled.");
    DWORD error = whole_key        ? SHDeleteKey(args.root, args.path.c_str())
                  : args.all_values ? DeleteAllValues(key.get())
                                    : RegDeleteValue(key.get(), args.value->c_str());
    if (error)
        return Fail(error);
    out << kCompleted << '\n';
    return 0;
}

int Export(const RegArguments& args, std::ostream& out)
{
    std::ofstream file;
    if (!args.file.empty()) {
        file.open(args.file, std::ios::binary | std::ios::trunc);
        if (!file)
            return Fail("cannot write " + args.file);
    }
    std::string path;
    if (DWORD error = StoredPath(args.root, args.path, path))
        return Fail(error);
    std::ostream& into = args.file.empty() ? out : file;
    into << "; registry export, format 1\n";
    if (DWORD error = ExportKey(args.root, path, into))
        return Fail(error);
    into.flush();
    if (!into)
        return Fail("cannot write " + (args.file.empty() ? std::string("the output") : args.file));
    if (!args.file.empty())
        out << kCompleted << '\n';
    return 0;
}

} // namespace reg
