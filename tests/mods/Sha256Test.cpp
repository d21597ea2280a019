// SHA-256 against the published test vectors, fed whole and in pieces that
// cross the 64-byte blocks, and of a file read in chunks.
#include "mods/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/MemoryFile.h"

namespace vellmora::mods {
namespace {

struct Vector {
  std::string text;
  std::string digest;
};

// The tests below pick entries 3 and 4 by index, so a new vector belongs at the end. The 56-byte
// text is the shortest length whose padding no longer fits in the same 64-byte block.
const std::vector<Vector> kVectors = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, GivesThePublishedDigests) {
  for (const Vector& vector : kVectors) {
    EXPECT_EQ(Sha256Hex(vector.text), vector.digest) << vector.text.size() << " bytes";
    EXPECT_TRUE(IsSha256Hex(vector.digest));
  }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheSameDigest) {
  const Vector& long_ = kVectors[3];
  // Sizes on both sides of the 64-byte block and of the 55 bytes that still leave room for the
  // padding. The text is 112 bytes, so pieces of 100 end with one of 12, which substr cuts to what
  // is left.
  for (std::size_t piece : {1U, 3U, 55U, 56U, 63U, 64U, 65U, 100U}) {
    // A fresh hash for each size, so no state carries over from the digest before.
    Sha256 hash;
    for (std::size_t at = 0; at < long_.text.size(); at += piece)
      hash.update(std::string_view(long_.text).substr(at, piece));
    EXPECT_EQ(hash.finishHex(), long_.digest) << "pieces of " << piece;
  }
}

TEST(Sha256Test, AFileIsHashedInChunksAndOneCutShortIsAnError) {
  const std::string& text = kVectors[4].text;
  test::MemoryFileSystem files;
  files.add("/a", {0, 0, Bytes(text.begin(), text.end())});
  auto file = files.open("/a", OpenMode::Read);
  ASSERT_TRUE(file.ok());
  Result<std::string> digest = Sha256OfFile(**file, text.size());
  ASSERT_TRUE(digest.ok()) << digest.error().describe();
  EXPECT_EQ(*digest, kVectors[4].digest);
  // One byte more than the file holds must fail, not give the digest of the shorter content.
  Result<std::string> longer = Sha256OfFile(**file, text.size() + 1);
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error().kind, ErrorKind::ReadFailed);
}

// Each refused string breaks one rule: length, case, or a character past f, placed last so that a
// check that stops early would miss it.
TEST(Sha256Test, OnlyLowerCaseHexOfSixtyFourDigitsIsTheRecordsForm) {
  EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
  EXPECT_FALSE(IsSha256Hex(std::string(64, 'A')));
  EXPECT_FALSE(IsSha256Hex(std::string(63, '0') + "g"));
  EXPECT_TRUE(IsSha256Hex(std::string(64, '0')));
}

}  // namespace
}  // namespace vellmora::mods
