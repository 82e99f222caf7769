/*
 * Checks the cipher and its helpers from three sides: fixed vectors read from a text file,
 * OpenSSL's own PBKDF2 called in the same process, and properties such as length, repeatability
 * and rejected input. The vector test gets its password, salt and cases from disk through
 * LoadVectors and FromHex, while the other tests build their inputs inline. No test leaves
 * anything behind for another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "framework/storage/Enc.h"

namespace {

// One password and salt serve all the cases; a second pass or salt line in the file would replace
// the first.
struct Vectors {
    std::string pass, salt;
    std::vector<std::pair<std::string, std::string>> cases;  // plain, cipher
};

// Each pair of digits becomes one byte, so "6b31" gives "k1"; an odd last digit is ignored.
std::string FromHex(const std::string& hex) {
    std::string out;
    // LoadVectors splits its lines at whitespace, where an empty field could not be seen, so "-"
    // marks an empty plain text.
    if (hex == "-") return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Computed by tests/data/storage/make_enc_vectors.sh with the openssl command line.
Vectors LoadVectors() {
    Vectors v;
    std::ifstream in(std::string(ZK_TEST_DATA_DIR) + "/storage/enc_vectors.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag, a, b;
        ls >> tag >> a >> b;
        if (tag == "pass")
            v.pass = a;
        else if (tag == "salt")
            v.salt = a;
        else if (tag == "vector")
            v.cases.emplace_back(FromHex(a), b);
    }
    return v;
}

TEST(Enc, MatchesTheOpensslCommandLineBothWays) {
    Vectors v = LoadVectors();
    // A file that cannot be opened yields no cases, and the loop below would then pass without
    // checking anything. The count has to change together with the vector lines.
    ASSERT_EQ(v.cases.size(), 7u);
    zk::Enc enc(v.pass, v.salt);
    for (auto& [plain, cipher] : v.cases) {
        EXPECT_EQ(enc.EncryptString(plain), cipher) << plain;
        EXPECT_EQ(enc.DecryptString(cipher), plain) << cipher;
    }
}

// The key stretching gives OpenSSL's PBKDF2 bytes at the lengths where HMAC and SHA-1 change
// course: passwords around the 64-byte block (longer ones are hashed first), salts that
// put the block counter on either side of a block's end, one round and many, and outputs
// that end inside a digest.
TEST(Enc, KeyStretchingMatchesOpenssl) {
    struct Case {
        size_t pass, salt;
        int rounds;
        size_t out;
    };
    // A 51-byte salt, the 4-byte block counter, one padding byte and the 8-byte length fill a
    // 64-byte SHA-1 block exactly, while 52 bytes spill into another. An output of 48 bytes takes
    // three 20-byte digests and uses 8 bytes of the last.
    const Case cases[] = {{24, 24, 1000, 48}, {0, 8, 1, 20}, {1, 8, 2, 21}, {63, 51, 3, 40},
                          {64, 52, 1000, 48}, {65, 55, 7, 48}, {200, 56, 2, 64}, {20, 60, 1, 1},
                          {24, 64, 5, 100}, {128, 119, 1000, 48}, {3, 200, 4, 19}};
    for (const Case& c : cases) {
        std::string pass, salt;
        // Gives printable characters from '!' to 'z'; 37 and 90 share no factor, so the pattern
        // repeats only after 90 bytes.
        for (size_t i = 0; i < c.pass; ++i) pass += static_cast<char>('!' + (i * 37) % 90);
        for (size_t i = 0; i < c.salt; ++i) salt += static_cast<char>(i * 101 + 7);  // any byte
        std::vector<uint8_t> ours(c.out), theirs(c.out);
        zk::Pbkdf2HmacSha1(pass, salt, c.rounds, ours.data(), ours.size());
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()),
                                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                    c.rounds, EVP_sha1(), static_cast<int>(theirs.size()), theirs.data()),
                  1);
        EXPECT_EQ(ours, theirs) << "password " << c.pass << " bytes, salt " << c.salt << ", " << c.rounds
                                << " rounds, " << c.out << " bytes";
    }
}

TEST(Enc, StoredLengthIsWholeBlocksOfBase64) {
    zk::Enc enc("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFg");
    for (size_t n = 0; n <= 48; ++n) {
        // Padding adds 1 to 16 bytes, so a text that already fills its blocks gains a whole one:
        // 15 bytes become 16 and then 24 characters, 16 bytes become 32 and then 44.
        size_t cipherBytes = 16 * (n / 16 + 1);
        size_t expected = 4 * ((cipherBytes + 2) / 3);
        std::string text = enc.EncryptString(std::string(n, 'k'));
        EXPECT_EQ(text.size(), expected) << n;
        // At n = 48 the text has 88 characters, long enough for line wrapping at 64 or 76 columns
        // to show.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    EXPECT_EQ(enc.EncryptString(std::string(15, 'a')).size(), 24u);
    EXPECT_EQ(enc.EncryptString(std::string(16, 'a')).size(), 44u);
}

TEST(Enc, DeterministicPerPasswordAndSalt) {
    zk::Enc a("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFg");
    zk::Enc b("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFg");
    zk::Enc otherSalt("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFh");
    zk::Enc otherPass("VecPass0123456789abcdefH", "VecSalt9876543210ABCDEFg");
    // Encrypted preferences find an entry by encrypting its name again, so equal inputs must give
    // equal text, from one object or from two.
    EXPECT_EQ(a.EncryptString("UserData"), a.EncryptString("UserData"));
    EXPECT_EQ(a.EncryptString("UserData"), b.EncryptString("UserData"));
    EXPECT_NE(a.EncryptString("UserData"), otherSalt.EncryptString("UserData"));
    EXPECT_NE(a.EncryptString("UserData"), otherPass.EncryptString("UserData"));
}

TEST(Enc, SaltNeedsEightBytes) {
    EXPECT_THROW(zk::Enc("password", "1234567"), std::invalid_argument);
    EXPECT_NO_THROW(zk::Enc("password", "12345678"));
    // Eight UTF-8 bytes in fewer characters are enough.
    EXPECT_NO_THROW(zk::Enc("password", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
}

TEST(Enc, UnreadableTextsThrow) {
    zk::Enc enc("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFg");
    zk::Enc other("AnotherPassword012345678", "VecSalt9876543210ABCDEFg");
    std::string good = enc.EncryptString("{\"TotalGames\":12}");
    ASSERT_EQ(good.size(), 44u);  // 17 bytes: two blocks
    // This is valid Base64 of one whole block, so only the padding can give it away: the block
    // ends in the character '2', byte 0x32, which is no padding length from 1 to 16.
    std::string firstBlock = zk::Base64Decode(good).substr(0, 16);
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"not Base64", "this is not base64!!"},
        {"truncated inside a group", good.substr(0, good.size() - 3)},
        {"truncated to a partial block", good.substr(0, 12)},
        {"empty cipher", ""},
        {"truncated by a whole block",
         zk::Base64Encode(reinterpret_cast<const uint8_t*>(firstBlock.data()), firstBlock.size())},
        {"padding in the middle", "QQ==QQ=="},
        {"another password", other.EncryptString("{\"TotalGames\":12}")},
    };
    for (auto& [what, text] : bad) EXPECT_THROW(enc.DecryptString(text), zk::DecryptError) << what;
}

TEST(Enc, InvalidUtf8DecryptsToReplacementCharacters) {
    zk::Enc enc("VecPass0123456789abcdefG", "VecSalt9876543210ABCDEFg");
    // The literals are split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(enc.DecryptString(enc.EncryptString("a\xff"
                                                  "b\xc3")),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // A surrogate half is not valid UTF-8, and each of its three bytes gets its own replacement
    // character.
    EXPECT_EQ(enc.DecryptString(enc.EncryptString("\xed\xa0\x80")),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(enc.DecryptString(enc.EncryptString("caf\xc3\xa9")), "caf\xc3\xa9");
}

TEST(Base64, StrictStandardAlphabet) {
    // These bytes split into the 6-bit values 62, 63, 62, 63, the two places where the standard
    // and URL alphabets differ.
    const unsigned char bytes[] = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(zk::Base64Encode(bytes, 3), "+/+/");
    EXPECT_EQ(zk::Base64Decode("+/+/"), std::string("\xfb\xff\xbf"));
    EXPECT_EQ(zk::Base64Decode("YQ=="), "a");
    EXPECT_EQ(zk::Base64Decode("YWI="), "ab");
    EXPECT_THROW(zk::Base64Decode("-_-_"), zk::DecryptError);  // URL alphabet
    EXPECT_THROW(zk::Base64Decode("YQ"), zk::DecryptError);    // missing padding
    // The length is a whole group of four, so it is the space that must be refused and not
    // skipped.
    EXPECT_THROW(zk::Base64Decode("Y Q="), zk::DecryptError);
}

}  // namespace
