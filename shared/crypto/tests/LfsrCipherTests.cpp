#include <shared/crypto/CLfsrCipher.h>

#include <gtest/gtest.h>

#include <string>

using namespace win;

namespace {

constexpr DWORD Chars(char a, char b, char c, char d)
{
    return (DWORD(BYTE(a)) << 24) | (DWORD(BYTE(b)) << 16) | (DWORD(BYTE(c)) << 8) | DWORD(BYTE(d));
}

TEST(LfsrCipher, SetKeyLoadsTwelveCharactersBigEndian)
{
    struct Case {
        std::string key;
        DWORD a, b, c;
    };
    const DWORD startA = CLfsrCipher::kRegisterA.start, startC = CLfsrCipher::kRegisterC.start;
    const Case cases[] = {
        {"", Chars('T', 'i', 'v', 'a'), Chars('r', 'o', 'S', 'e'), Chars('a', 'l', 'K', 'e')}, // the fallback
        {"x", Chars('x', 'x', 'x', 'x'), Chars('x', 'x', 'x', 'x'), Chars('x', 'x', 'x', 'x')},
        {"abcde", Chars('a', 'b', 'c', 'd'), Chars('e', 'a', 'b', 'c'), Chars('d', 'e', 'a', 'b')},
        {"abcdefghijklmnop", Chars('a', 'b', 'c', 'd'), Chars('e', 'f', 'g', 'h'), Chars('i', 'j', 'k', 'l')},
        {std::string("\0\0\0\0abcd\0\0\0\0", 12), startA, Chars('a', 'b', 'c', 'd'), startC},
    };
    for (const auto& c : cases) {
        CLfsrCipher cipher;
        cipher.SetKey(c.key);
        const auto r = cipher.GetRegisters();
        EXPECT_EQ(r.a, c.a) << "key of length " << c.key.size();
        EXPECT_EQ(r.b, c.b) << "key of length " << c.key.size();
        EXPECT_EQ(r.c, c.c) << "key of length " << c.key.size();
    }
    EXPECT_EQ(CLfsrCipher::kFallbackKeyText.size(), 17u);
}

TEST(LfsrCipher, DesignValuesStartNoRegisterAtZero)
{
    for (const auto& design : {CLfsrCipher::kRegisterA, CLfsrCipher::kRegisterB, CLfsrCipher::kRegisterC})
        EXPECT_NE(design.start, 0u);
    CLfsrCipher cipher;
    const auto r = cipher.GetRegisters();
    EXPECT_EQ(r.a, CLfsrCipher::kRegisterA.start);
    EXPECT_EQ(r.b, CLfsrCipher::kRegisterB.start);
    EXPECT_EQ(r.c, CLfsrCipher::kRegisterC.start);
    EXPECT_TRUE(cipher.IsReady());
    EXPECT_EQ(cipher.GetKey(), CLfsrCipher::kBuiltInKeyText);
    EXPECT_EQ(CLfsrCipher("other").GetKey(), "other");
}

// Every non-zero byte at every position of a long text, under several keys.
std::string AllNonZeroBytes(std::size_t rounds)
{
    std::string text;
    for (std::size_t r = 0; r < rounds; ++r)
        for (int b = 1; b < 256; ++b)
            text.push_back(static_cast<char>(b));
    return text;
}

TEST(LfsrCipher, CryptNeverMakesZeroAndUndoesItself)
{
    const std::string plain = AllNonZeroBytes(4);
    for (const std::string& key :
         {std::string(), std::string("k"), std::string(CLfsrCipher::kBuiltInKeyText), std::string("\0\0\0\0", 4)}) {
        CLfsrCipher cipher;
        std::string text = plain;
        EXPECT_EQ(cipher.Crypt(key, text.data(), static_cast<DWORD>(text.size())), text.size());
        EXPECT_EQ(text.find('\0'), std::string::npos) << "key of length " << key.size();
        EXPECT_NE(text, plain);
        cipher.Crypt(key, text.data(), static_cast<DWORD>(text.size()));
        EXPECT_EQ(text, plain) << "key of length " << key.size();
    }
}

TEST(LfsrCipher, EqualInputsGiveEqualOutputs)
{
    CLfsrCipher cipher;
    std::string first = "same text", second = "same text";
    cipher.Crypt("key", first.data(), static_cast<DWORD>(first.size()));
    cipher.Crypt("key", second.data(), static_cast<DWORD>(second.size()));
    EXPECT_EQ(first, second);
    std::string otherKey = "same text";
    cipher.Crypt("kez", otherKey.data(), static_cast<DWORD>(otherKey.size()));
    EXPECT_NE(first, otherKey);
}

TEST(LfsrCipher, ByteEqualToItsKeyStreamByteStays)
{
    // The key stream at each position, from two texts whose bytes it cannot both leave alone.
    CLfsrCipher cipher;
    std::string ones(64, '\x01'), twos(64, '\x02');
    cipher.Crypt("key", ones.data(), 64);
    cipher.Crypt("key", twos.data(), 64);
    std::string plain;
    for (std::size_t i = 0; i < 64; ++i) {
        const BYTE y1 = static_cast<BYTE>(ones[i]), y2 = static_cast<BYTE>(twos[i]);
        const BYTE k = y1 != 1 ? BYTE(y1 ^ 1) : (y2 != 2 ? BYTE(y2 ^ 2) : BYTE(0));
        plain.push_back(k != 0 ? static_cast<char>(k) : 'z');
    }
    // Every byte equals its key-stream byte (or meets a zero one), so nothing changes.
    std::string text = plain;
    cipher.Crypt("key", text.data(), 64);
    EXPECT_EQ(text, plain);
}

TEST(LfsrCipher, EncryptAndDecryptUseTheCipherKey)
{
    CLfsrCipher cipher;
    BYTE sealed[CCredentialStore::kRecordBufferSize];
    DWORD length = 0;
    ASSERT_TRUE(cipher.Encrypt("plain text", sealed, &length));
    ASSERT_EQ(length, 10u);

    char buffer[CCredentialStore::kRecordBufferSize] = {};
    std::copy(sealed, sealed + length, buffer);
    buffer[length + 1] = 'X'; // past the terminator: left alone
    DWORD opened = 0;
    ASSERT_TRUE(cipher.Decrypt(buffer, length, &opened));
    EXPECT_EQ(opened, 10u);
    EXPECT_STREQ(buffer, "plain text");
    EXPECT_EQ(buffer[length + 1], 'X');

    std::string byCrypt = "plain text";
    cipher.Crypt(CLfsrCipher::kBuiltInKeyText, byCrypt.data(), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sealed), length), byCrypt);

    const std::string tooLong(CCredentialStore::kRecordBufferSize, 'a');
    EXPECT_FALSE(cipher.Encrypt(tooLong.c_str(), sealed, &length));
}

} // namespace
