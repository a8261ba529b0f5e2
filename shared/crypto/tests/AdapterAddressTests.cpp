#include <shared/crypto/AdapterAddress.h>
#include <shared/crypto/CCredentialStore.h>
#include <shared/crypto/CLfsrCipher.h>

#include <gtest/gtest.h>

using namespace win;

namespace {

using Bytes = std::vector<BYTE>;

TEST(AdapterAddress, PicksTheFirstRealAdapterByIndex)
{
    struct Case {
        const char* what;
        std::vector<NetworkInterfaceEntry> interfaces;
        bool found;
        AdapterAddress address;
    };
    const Bytes a = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const Bytes b = {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02};
    const Case cases[] = {
        {"none", {}, false, {}},
        {"loopback only", {{1, true, Bytes(6, 0)}, {7, true, a}}, false, {}},
        {"zero address skipped", {{2, false, Bytes(6, 0)}, {3, false, b}}, true, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}},
        {"lowest index wins", {{5, false, a}, {3, false, b}}, true, {0x02, 0x42, 0xAC, 0x11, 0x00, 0x02}},
        {"not six bytes", {{2, false, Bytes(20, 0x11)}, {4, false, a}}, true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
    };
    for (const auto& c : cases) {
        AdapterAddress address{};
        EXPECT_EQ(PickAdapterAddress(c.interfaces, address), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(address, c.address) << c.what;
        }
    }
}

bool FixedAdapter(AdapterAddress& address)
{
    address = {0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xEF};
    return true;
}

bool NoAdapter(AdapterAddress&)
{
    return false;
}

class MacAddress : public ::testing::Test {
protected:
    void TearDown() override { CCredentialStore::SetAdapterAddressSourceForTesting(nullptr); }
    CCredentialStore store{nullptr, "member"};
};

TEST_F(MacAddress, FormatsTwelveLowerCaseDigits)
{
    CCredentialStore::SetAdapterAddressSourceForTesting(FixedAdapter);
    std::string text = "old";
    EXPECT_TRUE(store.GetMacAddress(text));
    EXPECT_EQ(text, "001a2bc3d4ef");

    CCredentialStore::SetAdapterAddressSourceForTesting(NoAdapter);
    EXPECT_FALSE(store.GetMacAddress(text));
    EXPECT_EQ(text, "");
}

TEST_F(MacAddress, MachineAnswersWithAnAddressOrNothing)
{
    std::string text;
    if (store.GetMacAddress(text)) {
        ASSERT_EQ(text.size(), 12u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_NE(text, "000000000000");
    } else {
        EXPECT_EQ(text, "");
    }
}

} // namespace
