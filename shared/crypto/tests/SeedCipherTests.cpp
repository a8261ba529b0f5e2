/*
 * Tests a SEED block cipher class and its lookup tables against three references: the RFC 4269
 * known answers, the G function written out byte by byte, and OpenSSL's SEED-ECB on random keys
 * and data. Further tests pin down three more rules. A key is derived from text by byte products
 * modulo 256. Hex output prints each four-byte group last byte first, in upper case. Input is
 * zero-padded to whole 16-byte blocks. Helpers turn hex strings into bytes and build a cipher
 * whose key schedule has already run, so each test can encrypt at once.
 */
#include <shared/crypto/CSeedCipher.h>
#include <shared/crypto/CSeedHexText.h>
#include <shared/crypto/SeedTables.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace win;

namespace {

// Reads two hex digits per byte, and an odd final digit is dropped.
std::vector<BYTE> FromHex(const std::string& hex)
{
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The vector from FromHex lives until the end of the full expression, so the pointer handed to
// KeySchedule stays valid through the call. The cipher comes back already keyed.
CSeedCipher CipherWithKey(const std::string& keyHex)
{
    CSeedCipher cipher;
    cipher.KeySchedule(FromHex(keyHex).data());
    return cipher;
}

// One known-answer triple, each field a hex string for FromHex.
struct SeedVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The four known-answer tests of RFC 4269, appendix B.
const SeedVector kRfcVectors[] = {
    {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f", "5ebac6e0054e166819aff1cc6d346cdb"},
    {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000", "c11f22f20140505084483597e4370f43"},
    {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d", "ee54d13ebcae706d226bc3142cd40d4a"},
    {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7", "9b9b7bfcd1813cb95d0b3618f40f5122"},
};

TEST(SeedCipher, MatchesTheRfcVectors)
{
    for (const auto& v : kRfcVectors) {
        CSeedCipher cipher = CipherWithKey(v.key);
        std::vector<BYTE> block = FromHex(v.plain);
        // EncryptBlock works in place, so block holds the ciphertext that is then compared.
        cipher.EncryptBlock(block.data());
        EXPECT_EQ(block, FromHex(v.cipher)) << "key " << v.key;
    }
}

TEST(SeedCipher, KeyScheduleMatchesTheRfcRoundKeys)
{
    // Round keys of the all-zero key, first and last round, as appendix B lists them.
    const CSeedCipher cipher = CipherWithKey("00000000000000000000000000000000");
    const auto& keys = cipher.RoundKeys();
    EXPECT_EQ(keys[0], 0x7C8F8C7Eu);
    EXPECT_EQ(keys[1], 0xC737A22Cu);
    EXPECT_EQ(keys[30], 0x71891150u);
    EXPECT_EQ(keys[31], 0x98B255B0u);
    // A default-constructed cipher holds value-initialized round keys, all zero, until KeySchedule
    // runs.
    EXPECT_EQ(CSeedCipher().RoundKeys(), (std::array<DWORD, CSeedCipher::kRoundKeyCount>{}));
}

// G as the RFC spells it, byte by byte, against the four-table form the cipher uses.
DWORD GByDefinition(DWORD y)
{
    // Bytes 0 and 2 of y go through S1, and bytes 1 and 3 go through S2. Output byte i XORs the
    // four masked bytes with the masks rotated by i positions, so each mask meets each input byte
    // once.
    const BYTE* m = seed::kMasks.data();
    const BYTE a0 = seed::kS1[y & 0xFF], a1 = seed::kS2[(y >> 8) & 0xFF];
    const BYTE a2 = seed::kS1[(y >> 16) & 0xFF], a3 = seed::kS2[y >> 24];
    const DWORD z0 = (a0 & m[0]) ^ (a1 & m[1]) ^ (a2 & m[2]) ^ (a3 & m[3]);
    const DWORD z1 = (a0 & m[1]) ^ (a1 & m[2]) ^ (a2 & m[3]) ^ (a3 & m[0]);
    const DWORD z2 = (a0 & m[2]) ^ (a1 & m[3]) ^ (a2 & m[0]) ^ (a3 & m[1]);
    const DWORD z3 = (a0 & m[3]) ^ (a1 & m[0]) ^ (a2 & m[1]) ^ (a3 & m[2]);
    return (z3 << 24) | (z2 << 16) | (z1 << 8) | z0;
}

// Each kSS[k] has the S-box and the four masks for input byte k already folded into one word. G
// then becomes four lookups and three XORs, and the test checks that both forms agree.
DWORD GByTables(DWORD y)
{
    return seed::kSS[0][y & 0xFF] ^ seed::kSS[1][(y >> 8) & 0xFF] ^ seed::kSS[2][(y >> 16) & 0xFF] ^
           seed::kSS[3][y >> 24];
}

TEST(SeedTables, FollowTheGFunctionDefinition)
{
    // The fixed seed makes the 1024 inputs the same on every run. ASSERT_EQ stops at the first
    // mismatch and prints y in hex.
    std::mt19937 random(4269);
    for (DWORD x = 0; x < 256; ++x)
        for (int shift = 0; shift < 32; shift += 8) {
            // x is placed in each of the four byte positions in turn before being XORed with a
            // random word.
            const DWORD y = (x << shift) ^ static_cast<DWORD>(random());
            ASSERT_EQ(GByTables(y), GByDefinition(y)) << std::hex << y;
        }
    // First and last entries of each SS table as the RFC prints them.
    EXPECT_EQ(seed::kSS[0][0], 0x2989A1A8u);
    EXPECT_EQ(seed::kSS[1][0], 0x38380830u);
    EXPECT_EQ(seed::kSS[2][0], 0xA1A82989u);
    EXPECT_EQ(seed::kSS[3][0], 0x08303838u);
    EXPECT_EQ(seed::kSS[0][255], 0x1A8A9298u);
    EXPECT_EQ(seed::kSS[1][255], 0xB43787B3u);
    EXPECT_EQ(seed::kSS[2][255], 0x92981A8Au);
    EXPECT_EQ(seed::kSS[3][255], 0x87B3B437u);
}

TEST(SeedTables, SBoxesArePermutationsAndKcIsTheRotatedGoldenRatio)
{
    // 256 inputs reaching 256 distinct outputs means each S-box is a bijection on bytes.
    std::array<bool, 256> seen1{}, seen2{};
    for (std::size_t x = 0; x < 256; ++x) {
        seen1[seed::kS1[x]] = true;
        seen2[seed::kS2[x]] = true;
    }
    EXPECT_EQ(std::count(seen1.begin(), seen1.end(), true), 256);
    EXPECT_EQ(std::count(seen2.begin(), seen2.end(), true), 256);
    // i == 0 is handled apart because shifting a 32-bit value right by 32 is undefined. For i from
    // 1 on, the expression is a left rotation by i.
    for (std::size_t i = 0; i < seed::kRounds; ++i)
        EXPECT_EQ(seed::kKC[i], i == 0 ? 0x9E3779B9u : (0x9E3779B9u << i) | (0x9E3779B9u >> (32 - i))) << i;
}

// OpenSSL keeps SEED in its legacy provider.
class SeedAgainstOpenSsl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // If the legacy provider does not load, s_seedEcb stays null and the test fails on its
        // first assertion instead of calling OpenSSL with no cipher.
        s_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        if (s_legacy)
            s_seedEcb = EVP_CIPHER_fetch(nullptr, "SEED-ECB", nullptr);
    }
    static void TearDownTestSuite()
    {
        EVP_CIPHER_free(s_seedEcb);
        if (s_legacy)
            OSSL_PROVIDER_unload(s_legacy);
        s_seedEcb = nullptr;
        s_legacy = nullptr;
    }

    static std::vector<BYTE> OpenSslEncrypt(const BYTE* key, const std::vector<BYTE>& plain)
    {
        // The spare block covers what EVP_EncryptUpdate may write beyond the input length. With
        // padding off and whole blocks, exactly plain.size() bytes are written.
        std::vector<BYTE> out(plain.size() + CSeedCipher::kBlockSize);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        const bool ok = ctx && EVP_EncryptInit_ex2(ctx, s_seedEcb, key, nullptr, nullptr) == 1 &&
                        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                        EVP_EncryptUpdate(ctx, out.data(), &written, plain.data(), static_cast<int>(plain.size())) == 1;
        EVP_CIPHER_CTX_free(ctx);
        // Any failing step gives an empty vector, which cannot equal the non-empty data compared
        // against it.
        out.resize(ok ? static_cast<std::size_t>(written) : 0);
        return out;
    }

    static inline OSSL_PROVIDER* s_legacy = nullptr;
    static inline EVP_CIPHER* s_seedEcb = nullptr;
};

TEST_F(SeedAgainstOpenSsl, AgreesOnRandomKeysAndBlocks)
{
    ASSERT_NE(s_seedEcb, nullptr) << "OpenSSL's legacy provider with SEED-ECB is not available";
    constexpr int kKeys = 300;
    constexpr std::size_t kBlocks = 17;
    // The seed fixes every key and block. Each key is drawn before its 17 blocks, so a reported
    // key number can be reproduced.
    std::mt19937 random(20051201);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < kKeys; ++k) {
        CSeedCipher::Key key;
        for (auto& b : key)
            b = static_cast<BYTE>(byte(random));
        std::vector<BYTE> data(kBlocks * CSeedCipher::kBlockSize);
        for (auto& b : data)
            b = static_cast<BYTE>(byte(random));
        const std::vector<BYTE> expected = OpenSslEncrypt(key.data(), data);
        CSeedCipher cipher;
        cipher.KeySchedule(key.data());
        // EncryptBlocks encrypts the 17 blocks in place, each on its own as in ECB, so the result
        // must match OpenSSL's output byte for byte.
        cipher.EncryptBlocks(data.data(), kBlocks);
        ASSERT_EQ(data, expected) << "key number " << k;
    }
}

TEST(SeedKeyText, DerivesTheKeyBytesByProductsModulo256)
{
    struct Case {
        std::string text;
        std::array<BYTE, 4> bytes;
    };
    // Character i of the text multiplies into byte i mod 4, with the terminating 0 counted as
    // character number length. A byte that no character reaches keeps the empty product 1.
    const Case cases[] = {
        {"", {0, 1, 1, 1}},         // only the terminator, as character 0
        {"ab", {97, 98, 0, 1}},     // the terminator is character 2
        {"abcd", {0, 98, 99, 100}}, // 97 * 0 in b0
        {"5293746150294", {0xCC, 0x00, 0x2C, 0x6B}},
        // '5'*'7'*'5'*'4' = 53*55*53*52 = 204 (mod 256); '2'*'4'*'0'*0 = 0; '9'*'6'*'2' = 57*54*50 = 44;
        // '3'*'1'*'9' = 51*49*57 = 107.
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSeedCipher::KeyBytesFromText(c.text), c.bytes) << "text of length " << c.text.size();

    // The expected key holds the products at offsets 0, 4, 8 and 12, with the other twelve bytes
    // zero. SetKeyText must give the same round keys as scheduling that key directly.
    const CSeedCipher::Key key = CSeedCipher::KeyFromText(CSeedHexText::kBuiltInKeyText);
    EXPECT_EQ(key, (CSeedCipher::Key{0xCC, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0x6B, 0, 0, 0}));
    CSeedCipher byText;
    byText.SetKeyText(CSeedHexText::kBuiltInKeyText);
    EXPECT_EQ(byText.RoundKeys(), CipherWithKey("cc000000000000002c0000006b000000").RoundKeys());
}

TEST(SeedKeyText, HexTextIsKeyedFromItsKeyText)
{
    const std::string password = "p%40ss";
    CSeedCipher byHand = CipherWithKey("cc000000000000002c0000006b000000");
    // The expected hex comes from the cipher itself, so the test ties CSeedHexText to
    // CSeedCipher's key derivation and hex output rather than to fixed text.
    const std::string expected = byHand.EncryptToHex(reinterpret_cast<const BYTE*>(password.data()), password.size());
    CSeedHexText builtIn(CSeedHexText::kBuiltInKeyText);
    EXPECT_EQ(builtIn.Encrypt(password), expected);
    // LastResult keeps the string that the latest Encrypt returned.
    EXPECT_EQ(builtIn.LastResult(), expected);
    CSeedHexText other("1234567890123");
    // A different key text must change the output, which shows that the key text is actually used.
    EXPECT_NE(other.Encrypt(password), expected);
}

TEST(SeedHex, ReversesEachFourByteGroupInUpperCase)
{
    // 5E BA C6 E0 | 05 4E 16 68 | 19 AF F1 CC | 6D 34 6C DB, each group printed last byte first.
    const CSeedCipher cipher = CipherWithKey("00000000000000000000000000000000");
    const std::vector<BYTE> plain = FromHex("000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(cipher.EncryptToHex(plain.data(), plain.size()), "E0C6BA5E68164E05CCF1AF19DB6C346D");
}

TEST(SeedHex, PadsWithZerosToWholeBlocks)
{
    // Under the key 00..0F the zero block gives C1 1F 22 F2 | 01 40 50 50 | 84 48 35 97 | E4 37 0F 43.
    const std::string zeroBlock = "F2221FC15050400197354884430F37E4";
    const CSeedCipher cipher = CipherWithKey("000102030405060708090a0b0c0d0e0f");
    const std::vector<BYTE> zeros(17, 0);
    // A zero length gives an empty string, even with a null pointer, so empty input makes no
    // block.
    EXPECT_EQ(cipher.EncryptToHex(zeros.data(), 0), "");
    EXPECT_EQ(cipher.EncryptToHex(nullptr, 0), "");
    // One byte and sixteen bytes each fill one block. With zero input and zero padding, both
    // blocks are identical and print as zeroBlock.
    EXPECT_EQ(cipher.EncryptToHex(zeros.data(), 1), zeroBlock);
    EXPECT_EQ(cipher.EncryptToHex(zeros.data(), 16), zeroBlock);
    // 17 bytes: two blocks, the second holding one byte and 15 zero bytes; equal blocks give equal
    // groups, as the code book is electronic.
    EXPECT_EQ(cipher.EncryptToHex(zeros.data(), 17), zeroBlock + zeroBlock);
}

TEST(SeedHex, PadTo16BlocksCountsBlocksAndZeroFills)
{
    struct Case {
        std::size_t length, blocks;
    };
    const BYTE bytes[33] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                            18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{15, 1}, Case{16, 1}, Case{17, 2}, Case{32, 2}, Case{33, 3}}) {
        // The count starts at 99, so a call that never writes it fails the check.
        std::size_t blocks = 99;
        const std::vector<BYTE> padded = PadTo16Blocks(bytes, c.length, &blocks);
        EXPECT_EQ(blocks, c.blocks) << c.length;
        // The buffer is one byte longer than its whole blocks, a single zero byte for length 0.
        // For length 17, two blocks give 33 bytes, and bytes 17 through 32 are zero.
        ASSERT_EQ(padded.size(), c.blocks * 16 + 1) << c.length;
        for (std::size_t i = 0; i < padded.size(); ++i)
            EXPECT_EQ(padded[i], i < c.length ? bytes[i] : 0) << c.length << " at " << i;
    }
}

} // namespace
