#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <shared/crypto/CSeedHexText.h>

#include <platform/registry/Registry.h>
#include <tests/support/FreshSession.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace win;

namespace {

bool FixedAdapter(AdapterAddress& address)
{
    address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    return true;
}

// Every case gets a prefix of its own, so the registry starts empty.
class CredentialRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prefix = std::filesystem::temp_directory_path() / ("zunt-credential-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_prefix);
        setenv("ZUNT_PREFIX", m_prefix.c_str(), 1);
        RegCloseDatabaseForTests();
        CCredentialStore::SetAdapterAddressSourceForTesting(FixedAdapter);
        CCredentialStore::SetAdapterTextCacheForTesting("");
    }
    void TearDown() override
    {
        RegCloseDatabaseForTests();
        CCredentialStore::SetAdapterAddressSourceForTesting(nullptr);
        CCredentialStore::SetAdapterTextCacheForTesting("");
        testsupport::ReturnToSessionPrefix();
        std::filesystem::remove_all(m_prefix);
    }

    // A store as the callers make it: its cipher keyed from the settings.
    static std::unique_ptr<CCredentialStore> Store(const char* member)
    {
        return std::make_unique<CCredentialStore>(std::make_unique<CLfsrCipher>(), member);
    }
    static std::unique_ptr<CCredentialStore> Store(const char* member, std::string_view key)
    {
        return std::make_unique<CCredentialStore>(std::make_unique<CLfsrCipher>(key), member);
    }

    static void SetSetting(const char* name, DWORD type, const std::string& bytes)
    {
        ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, kSettingsKeyPath, name, type, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    static void WriteRecord(const std::string& bytes)
    {
        ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    static std::string ReadRecord()
    {
        char raw[CCredentialStore::kRecordBufferSize] = {};
        DWORD size = sizeof raw;
        if (SHGetValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName, nullptr, raw, &size) !=
            ERROR_SUCCESS)
            return {};
        return std::string(raw, size);
    }

    static bool RecordExists()
    {
        DWORD size = 0;
        return SHGetValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName, nullptr, nullptr, &size) ==
               ERROR_SUCCESS;
    }

    std::filesystem::path m_prefix;
};

TEST_F(CredentialRegistry, SavedPasswordLoadsBackForTheSameMember)
{
    DWORD saved = 0;
    ASSERT_TRUE(Store("member7")->SaveToRegistry("s3cret pass", &saved, kCredentialKeyPath, kCredentialValueName));
    EXPECT_EQ(saved, 7u + 1 + 12 + 1 + 11);

    DWORD type = 0;
    char raw[256] = {};
    DWORD size = sizeof raw;
    ASSERT_EQ(SHGetValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName, &type, raw, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, saved);
    EXPECT_EQ(std::string(raw, size).find("s3cret"), std::string::npos);

    char buffer[CCredentialStore::kRecordBufferSize] = {};
    DWORD length = 0;
    ASSERT_TRUE(Store("member7")->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName));
    EXPECT_STREQ(buffer, "s3cret pass");
    EXPECT_EQ(length, 11u);

    char other[CCredentialStore::kRecordBufferSize] = {};
    EXPECT_FALSE(Store("member8")->LoadFromRegistry(other, &length, kCredentialKeyPath, kCredentialValueName));
}

TEST_F(CredentialRegistry, LoadFailsWithoutAUsableRecord)
{
    char buffer[CCredentialStore::kRecordBufferSize] = {};
    DWORD length = 0;
    EXPECT_FALSE(Store("member7")->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName));
    for (size_t size : {256u, 300u}) {
        WriteRecord(std::string(size, 'x'));
        EXPECT_FALSE(Store("member7")->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName))
            << size;
    }
}

TEST_F(CredentialRegistry, AFailedSealWritesNothing)
{
    DWORD saved = 99;
    std::string password(241 - 7 + 1, 'p'); // one byte over the record's limit for a 7-character ID
    EXPECT_FALSE(Store("member7")->SaveToRegistry(password.c_str(), &saved, kCredentialKeyPath, kCredentialValueName));
    EXPECT_EQ(saved, 0u);
    EXPECT_FALSE(RecordExists());
    password.pop_back();
    EXPECT_TRUE(Store("member7")->SaveToRegistry(password.c_str(), &saved, kCredentialKeyPath, kCredentialValueName));
}

TEST_F(CredentialRegistry, KeyTextSettingsOfEveryLengthAreReadOrRefused)
{
    struct Setting {
        const char* name;
        std::optional<std::string> (*read)();
        std::string_view builtIn;
    };
    const Setting settings[] = {
        {CLfsrCipher::kKeyTextSetting, CLfsrCipher::ConfiguredKeyText, CLfsrCipher::kBuiltInKeyText},
        {CSeedHexText::kKeyTextSetting, CSeedHexText::ConfiguredKeyText, CSeedHexText::kBuiltInKeyText},
    };
    const std::string longest(kMaxSettingLength, 'k');
    struct Case {
        const char* what;
        DWORD type;
        std::string stored;
        bool refused;
        std::string read; // empty: the built-in text
    };
    const Case cases[] = {
        {"short, with its terminator", REG_SZ, std::string("1234\0", 5), false, "1234"},
        {"short, without", REG_SZ, "1234", false, "1234"},
        {"the longest, with its terminator", REG_SZ, longest + '\0', false, longest},
        {"the longest, without", REG_SZ, longest, false, longest},
        {"one longer, without a terminator", REG_SZ, longest + 'k', true, ""},
        {"one longer, with", REG_SZ, longest + "k" + '\0', true, ""},
        {"far longer", REG_SZ, std::string(4096, 'k'), true, ""},
        {"not a text", REG_BINARY, "1234", true, ""},
        {"empty", REG_SZ, "", false, ""},
    };
    for (const Setting& setting : settings) {
        EXPECT_EQ(setting.read(), std::string(setting.builtIn)) << setting.name << ": missing";
        for (const Case& c : cases) {
            SetSetting(setting.name, c.type, c.stored);
            const std::optional<std::string> expected =
                c.refused ? std::nullopt : std::optional(c.read.empty() ? std::string(setting.builtIn) : c.read);
            EXPECT_EQ(setting.read(), expected) << setting.name << ": " << c.what;
        }
    }
}

TEST_F(CredentialRegistry, CiphersTakeTheirKeyTextFromTheSettingsUnlessToldOtherwise)
{
    // A record the settings' key opens, and the built-in one does not.
    const std::string key(kMaxSettingLength, 'q');
    SetSetting(CLfsrCipher::kKeyTextSetting, REG_SZ, key + '\0');
    DWORD saved = 0;
    ASSERT_TRUE(Store("member7")->SaveToRegistry("pw", &saved, kCredentialKeyPath, kCredentialValueName));
    char buffer[CCredentialStore::kRecordBufferSize] = {};
    DWORD length = 0;
    EXPECT_FALSE(Store("member7", CLfsrCipher::kBuiltInKeyText)
                     ->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName));
    char again[CCredentialStore::kRecordBufferSize] = {};
    EXPECT_TRUE(Store("member7", key)->LoadFromRegistry(again, &length, kCredentialKeyPath, kCredentialValueName));
    EXPECT_STREQ(again, "pw");
    EXPECT_EQ(CLfsrCipher().GetKey(), key);

    const std::string seedKey = "1234567890123";
    SetSetting(CSeedHexText::kKeyTextSetting, REG_SZ, seedKey);
    CSeedHexText configured, byHand(seedKey), builtIn(CSeedHexText::kBuiltInKeyText);
    EXPECT_TRUE(configured.IsReady());
    EXPECT_EQ(configured.Encrypt("p%40ss"), byHand.Encrypt("p%40ss"));
    EXPECT_NE(configured.LastResult(), builtIn.Encrypt("p%40ss"));
}

TEST_F(CredentialRegistry, ARefusedKeyTextSettingStopsEverySealAndOpen)
{
    DWORD saved = 0;
    ASSERT_TRUE(Store("member7")->SaveToRegistry("pw", &saved, kCredentialKeyPath, kCredentialValueName));
    const std::string before = ReadRecord();

    SetSetting(CLfsrCipher::kKeyTextSetting, REG_SZ, std::string(kMaxSettingLength + 1, 'q'));
    const auto store = Store("member7");
    EXPECT_FALSE(store->IsReady());
    EXPECT_FALSE(store->SaveToRegistry("other", &saved, kCredentialKeyPath, kCredentialValueName));
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(ReadRecord(), before);
    char buffer[CCredentialStore::kRecordBufferSize] = {};
    DWORD length = 0;
    EXPECT_FALSE(store->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName));

    SetSetting(CSeedHexText::kKeyTextSetting, REG_BINARY, "1234");
    CSeedHexText seed;
    EXPECT_FALSE(seed.IsReady());
    EXPECT_EQ(seed.Encrypt("p%40ss"), "");
}

} // namespace
