#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace win;

namespace {

using Record = std::vector<BYTE>;

const AdapterAddress kThisMachine = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const AdapterAddress kOtherMachine = {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02};
const std::string kThisMachineText = "001a2b3c4d5e";

std::optional<AdapterAddress> g_adapter;

bool FakeAdapter(AdapterAddress& address)
{
    if (!g_adapter)
        return false;
    address = *g_adapter;
    return true;
}

// Each case starts on a machine with this machine's adapter and an empty adapter-text cache.
class CredentialStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_adapter = kThisMachine;
        CCredentialStore::SetAdapterAddressSourceForTesting(FakeAdapter);
        CCredentialStore::SetAdapterTextCacheForTesting("");
    }
    void TearDown() override
    {
        CCredentialStore::SetAdapterAddressSourceForTesting(nullptr);
        CCredentialStore::SetAdapterTextCacheForTesting("");
    }

    // A new machine, as far as the process can tell: the cache forgets the old adapter.
    static void MoveTo(std::optional<AdapterAddress> adapter)
    {
        g_adapter = adapter;
        CCredentialStore::SetAdapterTextCacheForTesting("");
    }

    static CCredentialStore MakeStore(std::string_view member, std::string_view key = CLfsrCipher::kBuiltInKeyText)
    {
        return CCredentialStore(std::make_unique<CLfsrCipher>(key), member);
    }

    static std::optional<Record> Seal(std::string_view member, const std::string& password)
    {
        CCredentialStore store = MakeStore(member);
        BYTE output[CCredentialStore::kRecordBufferSize];
        DWORD length = 0;
        if (!store.IsReady() || !store.Seal(password.c_str(), output, &length))
            return std::nullopt;
        return Record(output, output + length);
    }

    // Opens a copy of the record in a zero-filled buffer, as the settings hand it over.
    static std::optional<std::string> Open(std::string_view member, const Record& record,
                                           std::string_view key = CLfsrCipher::kBuiltInKeyText)
    {
        CCredentialStore store = MakeStore(member, key);
        std::vector<char> buffer(CCredentialStore::kRecordBufferSize + 1, '\0');
        std::memcpy(buffer.data(), record.data(), record.size());
        DWORD length = 0;
        if (!store.Open(buffer.data(), static_cast<DWORD>(record.size()), &length)) {
            // Nothing of the deciphered text may be left behind.
            EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + static_cast<long>(record.size()), '\0'),
                      static_cast<long>(record.size()));
            return std::nullopt;
        }
        EXPECT_EQ(length, std::strlen(buffer.data()));
        return std::string(buffer.data());
    }
};

TEST_F(CredentialStore, SealedPasswordOpensForTheSameMemberAndMachine)
{
    const auto record = Seal("member", "secret");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), std::string("member").size() + 1 + 12 + 1 + 6);
    EXPECT_EQ(std::count(record->begin(), record->end(), 0), 0);
    EXPECT_EQ(Open("member", *record), "secret");
    EXPECT_FALSE(CCredentialStore(nullptr, "member").IsReady());
}

TEST_F(CredentialStore, RecordIsTheCipheredPlainText)
{
    const auto record = Seal("member", "secret");
    ASSERT_TRUE(record);
    std::string plain = "member\x18" + kThisMachineText + "\x18secret";
    CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
    cipher.Crypt(CLfsrCipher::kBuiltInKeyText, plain.data(), static_cast<DWORD>(plain.size()));
    EXPECT_EQ(std::string(record->begin(), record->end()), plain);
}

TEST_F(CredentialStore, OpensOnlyForTheMemberItWasSealedFor)
{
    const auto record = Seal("abc", "secret");
    ASSERT_TRUE(record);
    for (const char* other : {"abcd", "ab", "ABC", ""})
        EXPECT_FALSE(Open(other, *record)) << other;
    EXPECT_EQ(Open("abc", *record), "secret");
}

TEST_F(CredentialStore, RecordWithoutAdapterStopsOpeningWhenAnAdapterComesUp)
{
    MoveTo(std::nullopt);
    const auto record = Seal("member", "secret");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), std::string("member").size() + 2 + 6);
    EXPECT_EQ(Open("member", *record), "secret");
    g_adapter = kThisMachine; // the cache is empty, so the next open asks again
    EXPECT_FALSE(Open("member", *record));
}

TEST_F(CredentialStore, RecordOfAnotherMachineDoesNotOpen)
{
    const auto record = Seal("member", "secret");
    ASSERT_TRUE(record);
    MoveTo(kOtherMachine);
    EXPECT_FALSE(Open("member", *record));
    MoveTo(kThisMachine);
    EXPECT_EQ(Open("member", *record), "secret");
}

TEST_F(CredentialStore, RecordOfAnotherKeyDoesNotOpen)
{
    const auto record = Seal("member", "secret");
    ASSERT_TRUE(record);
    EXPECT_FALSE(Open("member", *record, "{another key}"));
}

TEST_F(CredentialStore, PasswordFillsTheRecordUpTo255Bytes)
{
    const std::string member = "member";
    const std::string longest(241 - member.size(), 'p');
    const auto record = Seal(member, longest);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), CCredentialStore::kMaxRecordLength);
    EXPECT_EQ(Open(member, *record), longest);

    CCredentialStore store = MakeStore(member);
    BYTE output[CCredentialStore::kRecordBufferSize];
    std::memset(output, 0xEE, sizeof output);
    DWORD length = 77;
    EXPECT_FALSE(store.Seal((longest + "p").c_str(), output, &length));
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(std::count(output, output + sizeof output, 0xEE), static_cast<long>(sizeof output));
}

TEST_F(CredentialStore, RecordLongerThan255BytesIsRefusedUntouched)
{
    std::vector<char> buffer(CCredentialStore::kRecordBufferSize + 1, 'r');
    buffer.back() = '\0';
    const std::vector<char> before = buffer;
    CCredentialStore store = MakeStore("member");
    DWORD length = 77;
    EXPECT_FALSE(store.Open(buffer.data(), CCredentialStore::kRecordBufferSize, &length));
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(length, 77u);
}

TEST_F(CredentialStore, SealRefusesFieldsThatOpenWouldRefuse)
{
    const std::string longestMember(CCredentialStore::kMaxFieldLength, 'm');
    const auto record = Seal(longestMember, "secret");
    ASSERT_TRUE(record);
    EXPECT_EQ(Open(longestMember, *record), "secret");

    struct Case {
        const char* what;
        std::string member;
        std::string cachedAdapterText;
    };
    const Case cases[] = {
        {"member ID of 24 characters", longestMember + "m", ""},
        {"member ID with the separator",
         "mem\x18"
         "ber",
         ""},
        {"adapter text of 24 characters", "member", std::string(24, 'a')},
    };
    for (const auto& c : cases) {
        CCredentialStore::SetAdapterTextCacheForTesting(c.cachedAdapterText);
        CCredentialStore store = MakeStore(c.member);
        BYTE output[CCredentialStore::kRecordBufferSize];
        std::memset(output, 0xEE, sizeof output);
        DWORD length = 77;
        EXPECT_FALSE(store.Seal("secret", output, &length)) << c.what;
        EXPECT_EQ(length, 77u) << c.what;
        EXPECT_EQ(std::count(output, output + sizeof output, 0xEE), static_cast<long>(sizeof output)) << c.what;
    }
}

TEST_F(CredentialStore, PasswordBytesEqualToTheirKeyStreamSurvive)
{
    // The key stream over the record's positions: a byte equal to it is stored as itself.
    const std::string head = "member\x18" + kThisMachineText + "\x18";
    constexpr std::size_t kLength = 40;
    std::string ones(head.size() + kLength, '\x01'), twos(head.size() + kLength, '\x02');
    CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
    cipher.Crypt(CLfsrCipher::kBuiltInKeyText, ones.data(), static_cast<DWORD>(ones.size()));
    cipher.Crypt(CLfsrCipher::kBuiltInKeyText, twos.data(), static_cast<DWORD>(twos.size()));
    std::string password;
    for (std::size_t i = head.size(); i < ones.size(); ++i) {
        const BYTE y1 = static_cast<BYTE>(ones[i]), y2 = static_cast<BYTE>(twos[i]);
        const BYTE k = y1 != 1 ? BYTE(y1 ^ 1) : (y2 != 2 ? BYTE(y2 ^ 2) : BYTE(0));
        password.push_back(k != 0 ? static_cast<char>(k) : 'q');
    }
    const auto record = Seal("member", password);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::string(record->begin() + static_cast<long>(head.size()), record->end()), password);
    EXPECT_EQ(Open("member", *record), password);
}

TEST_F(CredentialStore, SealingTwiceGivesIdenticalRecords)
{
    EXPECT_EQ(Seal("member", "secret"), Seal("member", "secret"));
}

TEST(CredentialStoreSplitField, CopiesUpToTheSeparator)
{
    struct Case {
        std::string text;
        bool found;
        std::string field;
        std::string rest;
    };
    const std::string longest(CCredentialStore::kMaxFieldLength, 'f');
    const Case cases[] = {
        {"abc\x18rest", true, "abc", "rest"},
        {"\x18rest", true, "", "rest"},
        {"a\x18"
         "b\x18"
         "c",
         true, "a",
         "b\x18"
         "c"},
        {"abc\x18", true, "abc", ""},
        {longest + "\x18x", true, longest, "x"},
        {longest + "f\x18x", false, "", ""},
        {"abc", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        char field[CCredentialStore::kFieldBufferSize];
        std::memset(field, 'X', sizeof field);
        const char* rest = CCredentialStore::SplitField(c.text.c_str(), CCredentialStore::kSeparator, field,
                                                        CCredentialStore::kMaxFieldLength);
        EXPECT_EQ(rest != nullptr, c.found) << "text of length " << c.text.size();
        EXPECT_EQ(std::string(field), c.field) << "text of length " << c.text.size();
        if (rest) {
            EXPECT_EQ(std::string(rest), c.rest) << "text of length " << c.text.size();
        }
    }
}

} // namespace
