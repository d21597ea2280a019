/*
 * Hashes bytes as they arrive. Each update passes whole 64-byte blocks to compress, which folds
 * them into the eight-word state, and holds back a remainder shorter than a block for the next
 * call. finishHex pads that remainder by way of update and prints the state as text. The two
 * helpers drive a fresh object through these steps, so how the input is cut into pieces does not
 * change the digest.
 */
#include "mods/Sha256.h"

#include "os/CharacterCodes.h"

#include <algorithm>
#include <bit>

namespace vellmora::mods {

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

}  // namespace

Sha256::Sha256() : state_(kInitial) {}

void Sha256::compress(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Big-endian whatever the machine: bytes 01 02 03 04 become 0x01020304. Each byte is widened
    // to unsigned 32 bits first, since shifting a promoted int by 24 could reach its sign bit.
    w[i] = (std::uint32_t{block[4 * i]} << 24U) | (std::uint32_t{block[4 * i + 1]} << 16U) |
           (std::uint32_t{block[4 * i + 2]} << 8U) | std::uint32_t{block[4 * i + 3]};
  }
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3U);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10U);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::array<std::uint32_t, 8> v = state_;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
    const std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + s1 + choose + kRound[i] + w[i];
    const std::uint32_t s0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t t2 = s0 + majority;
    // The right side is built from the old values before the assignment, so the eight words shift
    // together without a temporary.
    v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  // Added to the state, not stored over it, so the earlier blocks still count; unsigned sums wrap
  // at 32 bits as the algorithm needs.
  for (std::size_t i = 0; i < 8; ++i) state_[i] += v[i];
}

void Sha256::update(ByteView bytes) {
  length_ += bytes.size();
  std::size_t at = 0;
  // Tops up the held block first: with 60 bytes held and 10 arriving, 4 complete the block, and
  // the other 6 are held at the end.
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(bytes.size(), pending_.size() - pendingSize_);
    std::copy_n(bytes.begin(), take, pending_.begin() + static_cast<std::ptrdiff_t>(pendingSize_));
    pendingSize_ += take;
    at = take;
    // All input is used up here. Going on would set pendingSize_ to 0 and lose the held bytes.
    if (pendingSize_ < pending_.size()) return;
    compress(pending_.data());
    pendingSize_ = 0;
  }
  for (; at + 64 <= bytes.size(); at += 64) compress(bytes.data() + at);
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), pending_.begin());
  pendingSize_ = bytes.size() - at;
}

void Sha256::update(std::string_view text) {
  update(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string Sha256::finishHex() {
  // Taken before the padding goes through update, which adds to length_ too.
  const std::uint64_t bits = length_ * 8;
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // Leaves exactly 8 bytes for the length at the end of a block. With 3 bytes held, 53 + 8 fill
  // one block; with 60 held, 60 + 8 fill two. The most is 64 + 8, at 56 held, hence the 72 bytes
  // of `tail`.
  const std::size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (std::size_t i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (56U - 8U * i));
  update(ByteView(tail.data(), padding + 8));
  std::string text;
  for (const std::uint32_t word : state_) {
    for (int shift = 28; shift >= 0; shift -= 4) text += kLowerHexDigits[(word >> static_cast<unsigned>(shift)) & 0xFU];
  }
  return text;
}

std::string Sha256Hex(std::string_view text) {
  Sha256 hash;
  hash.update(text);
  return hash.finishHex();
}

Result<std::string> Sha256OfFile(RandomAccessFile& file, std::uint64_t size) {
  Result<Bytes> buffer = Buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunkSize)), file.name());
  if (!buffer) return buffer.error();
  Sha256 hash;
  for (std::uint64_t at = 0; at < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, buffer->size()));
    Result<std::size_t> got = file.readAt(at, std::span(*buffer).first(want));
    if (!got) return got.error();
    // Without this a file shorter than `size` would loop forever; a read that is merely short just
    // moves `at` on by what came.
    if (*got == 0) {
      return Error{
          ErrorKind::ReadFailed,
          file.name(),
          "the file ended at " + std::to_string(at) + " bytes, before the " + std::to_string(size) + " expected",
          {}};
    }
    hash.update(ByteView(*buffer).first(*got));
    at += *got;
  }
  return hash.finishHex();
}

bool IsSha256Hex(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace vellmora::mods
