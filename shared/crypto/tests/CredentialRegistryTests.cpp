#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>
#include <shared/crypto/CSeedHexText.h>

#include <platform/registry/Registry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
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
        unsetenv("ZUNT_PREFIX");
        std::filesystem::remove_all(m_prefix);
    }

    static std::unique_ptr<CCredentialStore> Store(const char* member,
                                                   std::string_view key = CLfsrCipher::kBuiltInKeyText)
    {
        return std::make_unique<CCredentialStore>(std::make_unique<CLfsrCipher>(key), member);
    }

    static void WriteRecord(const std::string& bytes)
    {
        ASSERT_EQ(SHSetValue(HKEY_CURRENT_USER, kCredentialKeyPath, kCredentialValueName, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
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

TEST_F(CredentialRegistry, KeyTextsComeFromTheSettings)
{
    EXPECT_EQ(CLfsrCipher::ConfiguredKeyText(), CLfsrCipher::kBuiltInKeyText);
    EXPECT_EQ(CSeedHexText::ConfiguredKeyText(), CSeedHexText::kBuiltInKeyText);

    // Stored with and without a terminator, as different writers do.
    const std::string lfsr = "{00000000-1111-2222-3333-444444444444}";
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, kSettingsKeyPath, CLfsrCipher::kKeyTextSetting, REG_SZ, lfsr.c_str(),
                         static_cast<DWORD>(lfsr.size() + 1)),
              ERROR_SUCCESS);
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, kSettingsKeyPath, CSeedHexText::kKeyTextSetting, REG_SZ, "1234", 4),
              ERROR_SUCCESS);
    EXPECT_EQ(CLfsrCipher::ConfiguredKeyText(), lfsr);
    EXPECT_EQ(CSeedHexText::ConfiguredKeyText(), "1234");

    DWORD saved = 0;
    ASSERT_TRUE(Store("member7", CLfsrCipher::ConfiguredKeyText())
                    ->SaveToRegistry("pw", &saved, kCredentialKeyPath, kCredentialValueName));
    char buffer[CCredentialStore::kRecordBufferSize] = {};
    DWORD length = 0;
    EXPECT_FALSE(Store("member7")->LoadFromRegistry(buffer, &length, kCredentialKeyPath, kCredentialValueName));
    char again[CCredentialStore::kRecordBufferSize] = {};
    EXPECT_TRUE(Store("member7", CLfsrCipher::ConfiguredKeyText())
                    ->LoadFromRegistry(again, &length, kCredentialKeyPath, kCredentialValueName));
    EXPECT_STREQ(again, "pw");

    // An empty setting is no key: the built-in one stands.
    ASSERT_EQ(SHSetValue(HKEY_LOCAL_MACHINE, kSettingsKeyPath, CSeedHexText::kKeyTextSetting, REG_SZ, "", 0),
              ERROR_SUCCESS);
    EXPECT_EQ(CSeedHexText::ConfiguredKeyText(), CSeedHexText::kBuiltInKeyText);
}

} // namespace
