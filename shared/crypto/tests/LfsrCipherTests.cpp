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
        CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
        cipher.SetKey(c.key);
        const auto r = cipher.GetRegisters();
        EXPECT_EQ(r.a, c.a) << "key of length " << c.key.size();
        EXPECT_EQ(r.b, c.b) << "key of length " << c.key.size();
        EXPECT_EQ(r.c, c.c) << "key of length " << c.key.size();
    }
    EXPECT_EQ(CLfsrCipher::kFallbackKeyText.size(), 17u);
}

// The answers of lfsr_model.py, an independent model of the cipher: a changed key stream would
// leave every stored record unopenable after an update, and only fixed answers notice it.
struct KnownAnswer {
    const char* what;
    const char* key;
    const char* text;
    const char* enciphered;
};
constexpr KnownAnswer kKnownAnswers[] = {
#include "LfsrCipherVectors.inc"
};

std::string FromHex(const char* digits)
{
    std::string bytes;
    for (const char* p = digits; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

TEST(LfsrCipher, KnownAnswersOfTheModel)
{
    for (const KnownAnswer& answer : kKnownAnswers) {
        const std::string key = FromHex(answer.key), plain = FromHex(answer.text);
        CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
        std::string text = plain;
        EXPECT_EQ(cipher.Crypt(key, text.data(), static_cast<DWORD>(text.size())), text.size()) << answer.what;
        EXPECT_EQ(text, FromHex(answer.enciphered)) << answer.what;
        cipher.Crypt(key, text.data(), static_cast<DWORD>(text.size()));
        EXPECT_EQ(text, plain) << answer.what;
    }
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
        CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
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
    CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
    std::string first = "same text", second = "same text";
    cipher.Crypt("key", first.data(), static_cast<DWORD>(first.size()));
    cipher.Crypt("key", second.data(), static_cast<DWORD>(second.size()));
    EXPECT_EQ(first, second);
    std::string otherKey = "same text";
    cipher.Crypt("kez", otherKey.data(), static_cast<DWORD>(otherKey.size()));
    EXPECT_NE(first, otherKey);
}

TEST(LfsrCipher, EncryptAndDecryptUseTheCipherKey)
{
    CLfsrCipher cipher(CLfsrCipher::kBuiltInKeyText);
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
