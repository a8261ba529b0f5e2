#include <platform/registry/Registry.h>

#include <platform/base/Prefix.h>
#include <platform/registry/KeyPath.h>
#include <platform/registry/KeyTable.h>
#include <platform/registry/RegistryStore.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace win {

using registry::DeleteScope;
using registry::KeyId;
using registry::OpenKey;
using registry::RegistryStore;

namespace {

constexpr const char* kDatabaseName = "/registry.db";

struct RegistryState {
    std::mutex lock;
    std::unique_ptr<RegistryStore> store;
    registry::KeyTable keys;
};

// Never destroyed: a static destructor elsewhere may still read a setting at exit.
RegistryState& State()
{
    static auto* state = new RegistryState;
    return *state;
}

// One call's hold on the registry: the process's lock, and the database opened on first use.
class Session {
public:
    Session() : state_(State()), guard_(state_.lock) {}

    // The open key behind a handle, when it has the rights asked for.
    DWORD Lookup(HKEY key, REGSAM needed, OpenKey& open)
    {
        if (DWORD error = OpenStore())
            return error;
        auto found = state_.keys.Find(key);
        if (!found)
            return ERROR_INVALID_HANDLE;
        if ((found->access & needed) != needed)
            return ERROR_ACCESS_DENIED;
        open = *found;
        return ERROR_SUCCESS;
    }

    RegistryStore& Store() { return *state_.store; }
    registry::KeyTable& Keys() { return state_.keys; }
    void Close()
    {
        state_.keys.Clear();
        state_.store.reset();
    }

private:
    // A database that failed to open for a passing reason (a full disk, a missing folder) is tried
    // again by the next call; a damaged one stays, so that every call reports it.
    DWORD OpenStore()
    {
        if (!state_.store) {
            auto store = std::make_unique<RegistryStore>(PrefixDirectory() + kDatabaseName);
            DWORD error = store->Open();
            if (error && !store->Damage())
                return error;
            state_.store = std::move(store);
        }
        return state_.store->Damage();
    }

    RegistryState& state_;
    std::lock_guard<std::mutex> guard_;
};

std::string_view ValueName(LPCSTR name) { return name ? name : ""; }

DWORD CheckValueName(LPCSTR name)
{
    return ValueName(name).size() > kMaxValueNameLength ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

DWORD CheckValueData(DWORD type, const BYTE* data, DWORD size)
{
    if (size > kMaxValueSize || (!data && size > 0))
        return ERROR_INVALID_PARAMETER;
    if ((type == REG_DWORD && size != sizeof(DWORD)) || (type == REG_QWORD && size != sizeof(ULONGLONG)))
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

FILETIME ToFileTime(ULONGLONG time)
{
    return FILETIME{static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
}

// Copies a name and its terminator into a buffer of *size characters; *size becomes the name's
// length, also when it does not fit.
DWORD CopyName(const std::string& name, LPSTR buffer, DWORD* size)
{
    DWORD room = *size;
    *size = static_cast<DWORD>(name.size());
    if (name.size() + 1 > room)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return ERROR_SUCCESS;
}

// Windows keeps no class names here; the outputs that ask for one get an empty text.
void NoClassName(LPSTR class_name, DWORD* class_size)
{
    if (class_name && class_size && *class_size > 0)
        class_name[0] = '\0';
    if (class_size)
        *class_size = 0;
}

DWORD DeleteKeyIn(HKEY key, LPCSTR sub_key, DeleteScope scope)
{
    std::vector<std::string> names;
    if (DWORD error = registry::SplitKeyPath(sub_key, names))
        return error;
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, 0, open))
        return error;
    return session.Store().DeleteKey(open.id, names, scope);
}

} // namespace

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM desired, const void*, PHKEY result,
                       DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    if (DWORD error = registry::SplitKeyPath(sub_key, names))
        return error;
    Session session;
    OpenKey parent;
    if (DWORD error = session.Lookup(key, 0, parent))
        return error;
    KeyId id = 0;
    bool created = false;
    bool may_create = parent.access & KEY_CREATE_SUB_KEY;
    if (DWORD error = session.Store().CreateKey(parent.id, names, may_create, id, created))
        return error;
    *result = session.Keys().Add({id, desired});
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKey(HKEY key, LPCSTR sub_key, PHKEY result)
{
    return RegCreateKeyEx(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result,
                          nullptr);
}

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR sub_key, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    if (DWORD error = registry::SplitKeyPath(sub_key, names))
        return error;
    Session session;
    OpenKey parent;
    if (DWORD error = session.Lookup(key, 0, parent))
        return error;
    KeyId id = 0;
    if (DWORD error = session.Store().FindKey(parent.id, names, id))
        return error;
    *result = session.Keys().Add({id, desired});
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKey(HKEY key, LPCSTR sub_key, PHKEY result)
{
    return RegOpenKeyEx(key, sub_key, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegCloseKey(HKEY key)
{
    Session session;
    return session.Keys().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegDeleteKey(HKEY key, LPCSTR sub_key)
{
    if (!sub_key)
        return ERROR_INVALID_PARAMETER;
    return DeleteKeyIn(key, sub_key, DeleteScope::LeafKey);
}

LSTATUS RegDeleteTree(HKEY key, LPCSTR sub_key)
{
    bool contents_only = !sub_key || !*sub_key;
    return DeleteKeyIn(key, sub_key, contents_only ? DeleteScope::Contents : DeleteScope::Tree);
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR value_name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_QUERY_VALUE, open))
        return error;
    return session.Store().ReadValue(open.id, ValueName(value_name), type, data, size);
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR value_name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (DWORD error = CheckValueName(value_name))
        return error;
    if (DWORD error = CheckValueData(type, data, size))
        return error;
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_SET_VALUE, open))
        return error;
    return session.Store().WriteValue(open.id, ValueName(value_name), type, data, size);
}

LSTATUS RegSetKeyValues(HKEY key, LPCSTR sub_key, const REGVALUEWRITE* values, DWORD count)
{
    if (count > 0 && !values)
        return ERROR_INVALID_PARAMETER;
    std::vector<registry::ValueWrite> writes;
    writes.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const REGVALUEWRITE& v = values[i];
        if (DWORD error = CheckValueName(v.name))
            return error;
        if (DWORD error = CheckValueData(v.type, v.data, v.size))
            return error;
        writes.push_back({ValueName(v.name), v.type, v.data, v.size});
    }
    std::vector<std::string> names;
    if (DWORD error = registry::SplitKeyPath(sub_key, names))
        return error;
    Session session;
    OpenKey parent;
    // Values set in the key itself need its right to set them, as RegSetValueEx does.
    if (DWORD error = session.Lookup(key, names.empty() ? KEY_SET_VALUE : 0, parent))
        return error;
    KeyId id = 0;
    return session.Store().CreateKeyWithValues(parent.id, names, parent.access & KEY_CREATE_SUB_KEY, writes, id);
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR value_name)
{
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_SET_VALUE, open))
        return error;
    return session.Store().DeleteValue(open.id, ValueName(value_name));
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* name_size, DWORD*, LPSTR class_name,
                     DWORD* class_size, FILETIME* last_write_time)
{
    if (!name || !name_size)
        return ERROR_INVALID_PARAMETER;
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_ENUMERATE_SUB_KEYS, open))
        return error;
    std::string found;
    ULONGLONG written = 0;
    if (DWORD error = session.Store().EnumKey(open.id, index, found, written))
        return error;
    if (DWORD error = CopyName(found, name, name_size))
        return error;
    NoClassName(class_name, class_size);
    if (last_write_time)
        *last_write_time = ToFileTime(written);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, DWORD* name_size, DWORD*, DWORD* type, BYTE* data,
                     DWORD* data_size)
{
    if (!name || !name_size || (data && !data_size))
        return ERROR_INVALID_PARAMETER;
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_QUERY_VALUE, open))
        return error;
    std::string found;
    DWORD error = session.Store().EnumValue(open.id, index, found, type, data, data_size);
    if (error && error != ERROR_MORE_DATA)
        return error;
    DWORD name_error = CopyName(found, name, name_size);
    return name_error ? name_error : error;
}

LSTATUS RegQueryInfoKey(HKEY key, LPSTR class_name, DWORD* class_size, DWORD*, DWORD* sub_keys,
                        DWORD* max_sub_key_length, DWORD* max_class_length, DWORD* values,
                        DWORD* max_value_name_length, DWORD* max_value_length, DWORD* security_descriptor_size,
                        FILETIME* last_write_time)
{
    Session session;
    OpenKey open;
    if (DWORD error = session.Lookup(key, KEY_QUERY_VALUE, open))
        return error;
    registry::KeyInfo info;
    if (DWORD error = session.Store().QueryInfo(open.id, info))
        return error;
    NoClassName(class_name, class_size);
    auto put = [](DWORD* out, DWORD value) {
        if (out)
            *out = value;
    };
    put(sub_keys, info.sub_keys);
    put(max_sub_key_length, info.max_sub_key_length);
    put(max_class_length, 0);
    put(values, info.values);
    put(max_value_name_length, info.max_value_name_length);
    put(max_value_length, info.max_value_length);
    put(security_descriptor_size, 0);
    if (last_write_time)
        *last_write_time = ToFileTime(info.last_write_time);
    return ERROR_SUCCESS;
}

DWORD SHGetValue(HKEY key, LPCSTR sub_key, LPCSTR value_name, DWORD* type, void* data, DWORD* size)
{
    HKEY opened = nullptr;
    if (DWORD error = RegOpenKeyEx(key, sub_key, 0, KEY_QUERY_VALUE, &opened))
        return error;
    DWORD error = RegQueryValueEx(opened, value_name, nullptr, type, static_cast<BYTE*>(data), size);
    RegCloseKey(opened);
    return error;
}

DWORD SHSetValue(HKEY key, LPCSTR sub_key, LPCSTR value_name, DWORD type, LPCVOID data, DWORD size)
{
    HKEY opened = nullptr;
    if (DWORD error = RegCreateKeyEx(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                     &opened, nullptr))
        return error;
    DWORD error = RegSetValueEx(opened, value_name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(opened);
    return error;
}

DWORD SHDeleteValue(HKEY key, LPCSTR sub_key, LPCSTR value_name)
{
    HKEY opened = nullptr;
    if (DWORD error = RegOpenKeyEx(key, sub_key, 0, KEY_SET_VALUE, &opened))
        return error;
    DWORD error = RegDeleteValue(opened, value_name);
    RegCloseKey(opened);
    return error;
}

DWORD SHDeleteKey(HKEY key, LPCSTR sub_key) { return DeleteKeyIn(key, sub_key, DeleteScope::Tree); }

void RegCloseDatabaseForTests() { Session().Close(); }

} // namespace win
