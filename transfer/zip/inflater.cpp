#include "transfer/zip/inflater.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/crc32.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/huffman_table.h"

#if defined(__x86_64__) || defined(__i386__)
#define HV_INFLATE_BMI2 1
#endif
#define HV_INFLATE_ALWAYS_INLINE inline __attribute__((always_inline))

namespace hv {
namespace {

namespace hf = huffman;

constexpr std::size_t kFetchSize = 16384;
// The history is a ring of 32,768-byte chunks, two for deflate, three for
// deflate64 (whose distances reach 65,536 back). When the output reaches the
// end of a chunk, the next chunk's older contents are written out and
// dropped: that is the moment the history holds 65,536 (98,304) bytes. The
// output is never moved, and whole chunks go to the stream.
constexpr std::size_t kChunk = 32768;
constexpr std::size_t kDeflateChunks = 2;
constexpr std::size_t kDeflate64Chunks = 3;
// The fast loop writes without checking each literal: up to three literals
// per step, so it stops this far before the end of its chunk, never
// touching the next one, whose bytes are not written out yet. Match copies
// in whole words run up to kCopyOverrun bytes past the match's end; a match
// that would reach the next chunk leaves the loop.
constexpr std::size_t kOutputSlack = 8;
constexpr std::size_t kCopyOverrun = 32;
// Word copies read up to this far past the end of their source, which may
// lie at the ring's end.
constexpr std::size_t kReadSlack = 32;
// The fast loop runs while this many input bytes remain unconsumed: each
// step refills the bit buffer at most twice, each refill loading 8 bytes and
// advancing at most 7.
constexpr std::size_t kInputMargin = 32;

// Main-table widths. A literal/length code and its extra bits, or two short
// literal codes, come out of one lookup; longer codes go through subtables.
constexpr unsigned kLitLenBits = 11;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kMaxLitLenCodes = 286;
constexpr unsigned kMaxDistCodes = 30;
constexpr unsigned kMaxDistCodes64 = 32;
constexpr unsigned kNumPrecodes = 19;
static_assert(kMaxLitLenCodes + kMaxDistCodes64 <= 320);
// Room for the main table and, at worst, one subtable as wide as the longest
// code allows for every symbol, so that no code passing the Kraft check is
// ever refused for want of room.
constexpr std::size_t kLitLenCapacity =
    (std::size_t{1} << kLitLenBits) + 288 * (std::size_t{1} << (kMaxCodeBits - kLitLenBits));
constexpr std::size_t kDistCapacity =
    (std::size_t{1} << kDistBits) +
    kMaxDistCodes64 * (std::size_t{1} << (kMaxCodeBits - kDistBits));
constexpr std::size_t kPrecodeCapacity = 1u << kPrecodeBits;
static_assert(kPrecodeBits == 7, "precode lengths are 3-bit: no precode subtables");

// Bits the fast loop takes between refills, which leave at least 56 in the
// buffer: two literal entries from the main table and a length code with its
// extra bits (deflate64's 16); then, after a refill, a distance code with its
// 14 extra bits.
static_assert(2 * kLitLenBits + kMaxCodeBits + 16 <= 56);
static_assert(kMaxCodeBits + 14 <= 56);
static_assert(3 * kLitLenBits <= 56);
// A refill leaves all 64 bits of the buffer filled from the stream (only 56
// to 63 are counted, as whole bytes are), and consuming clears bits only at
// the top, so a table lookup may use any of the 64 bits not consumed since
// the last refill. The fast loop looks the next entry up before it refills,
// which keeps the refill off the chain from one lookup to the next: the
// distance entry after a length taken as above, the next literal/length
// entry after a third literal or after a literal from a subtable. (Both
// entries are looked up after every code, one of them in vain; a lookup's
// index is masked to its table, so a lookup with too few bits is harmless
// as long as its entry goes unused.)
static_assert(2 * kLitLenBits + kMaxCodeBits + 16 + kDistBits <= 64);
static_assert(3 * kLitLenBits + kLitLenBits <= 64);
static_assert(2 * kLitLenBits + kMaxCodeBits + kLitLenBits <= 64);

enum class Cause {
  kNone,
  kBadBlockType,
  kBadStoredLength,
  kTooManyLiterals,
  kTooManyDistances,
  kBadPrecodeSymbol,
  kCodeLengthOutOfRange,
  kBadLengthSymbol,
  kBadDistanceSymbol,
  kDistanceTooFar,
  kTooMuchOutput,
  kNoDataReadBit,
  kNoDataReadBits,
  kNoDataDiscardBits,
  kNoDataReadBuffer,
};

const char* CauseText(Cause cause) {
  switch (cause) {
    case Cause::kBadBlockType: return "starting new block, but invalid block type [Inflate]";
    case Cause::kBadStoredLength:
      return "invalid stored block (length and NOT length do not match) [InflateStoredBlock]";
    case Cause::kTooManyLiterals:
      return "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]";
    case Cause::kTooManyDistances:
      return "count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]";
    case Cause::kBadPrecodeSymbol:
      return "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}";
    case Cause::kCodeLengthOutOfRange:
      return "decoded a code length out of range {ReadLitDistCodeLengths}";
    case Cause::kBadLengthSymbol:
      return "decoded an invalid length symbol: greater than 285 [DecodeData]";
    case Cause::kBadDistanceSymbol:
      return "decoded an invalid distance symbol: greater than 29 [DecodeData]";
    case Cause::kDistanceTooFar:
      return "decoded a distance beyond the start of the output [DecodeData]";
    case Cause::kTooMuchOutput:
      return "decoded more data than the member's uncompressed size [DecodeData]";
    case Cause::kNoDataReadBit:
      return "no more compressed data in stream [TArcInBitStream.ReadBit]";
    case Cause::kNoDataReadBits:
      return "no more compressed data in stream [TArcInBitStream.ReadBits]";
    case Cause::kNoDataDiscardBits:
      return "no more compressed data in stream [TArcInBitStream.DiscardBits]";
    case Cause::kNoDataReadBuffer:
      return "no more compressed data in stream [TArcInBitStream.ReadBuffer]";
    case Cause::kNone: break;
  }
  return "";
}

// Every check on untrusted data goes through this: the failing cause is
// returned up to Inflate, which turns it into the exception.
#define INFLATE_REQUIRE(condition, cause) \
  do {                                    \
    if (!(condition)) [[unlikely]]        \
      return (cause);                     \
  } while (0)
#define INFLATE_TRY(call)                                      \
  do {                                                         \
    const Cause inflate_cause_ = (call);                       \
    if (inflate_cause_ != Cause::kNone) return inflate_cause_; \
  } while (0)

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 32> kDistBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                     4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                     10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
static_assert(kDistBase[29] + (1u << kDistExtra[29]) - 1 == 32768);
static_assert(kDistBase[31] + (1u << kDistExtra[31]) - 1 == 65536);
constexpr std::array<std::uint8_t, kNumPrecodes> kPrecodeOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The symbol entries of one mode (deflate or deflate64).
struct SymbolEntries {
  std::array<std::uint32_t, 288> litlen{};
  std::array<std::uint32_t, 32> dist{};
  std::array<std::uint32_t, kNumPrecodes> precode{};
};

SymbolEntries MakeSymbolEntries(bool deflate64) {
  SymbolEntries e;
  for (std::uint32_t s = 0; s < 256; ++s)
    e.litlen[s] = hf::LiteralEntry(static_cast<std::uint8_t>(s));
  e.litlen[256] = hf::Entry(0, 0, hf::kEndOfBlock);
  for (std::uint32_t s = 257; s < 286; ++s)
    e.litlen[s] = hf::Entry(kLengthBase[s - 257], kLengthExtra[s - 257], 0);
  if (deflate64) e.litlen[285] = hf::Entry(3, 16, 0);
  e.litlen[286] = e.litlen[287] = hf::Entry(0, 0, hf::kInvalid);
  for (std::uint32_t s = 0; s < 32; ++s) e.dist[s] = hf::Entry(kDistBase[s], kDistExtra[s], 0);
  if (!deflate64) e.dist[30] = e.dist[31] = hf::Entry(0, 0, hf::kInvalid);
  for (std::uint32_t s = 0; s < kNumPrecodes; ++s) e.precode[s] = hf::Entry(s, 0, 0);
  return e;
}

const SymbolEntries& EntriesFor(bool deflate64) {
  static const SymbolEntries deflate = MakeSymbolEntries(false);
  static const SymbolEntries deflate_64 = MakeSymbolEntries(true);
  return deflate64 ? deflate_64 : deflate;
}

// x86 and x86_64 are little-endian: words load and store in stream order.
HV_INFLATE_ALWAYS_INLINE std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
HV_INFLATE_ALWAYS_INLINE void Store64(std::uint8_t* p, std::uint64_t v) {
  std::memcpy(p, &v, 8);
}

// The extra bits that follow an entry's code in saved, the bit buffer as it
// was before the entry was consumed.
// Bits 13 to 15 of a length or distance entry are clear, so the code
// length's field shifts out with "& 63", which x86 shifts do for free.
HV_INFLATE_ALWAYS_INLINE std::uint32_t ExtraBits(std::uint64_t saved, std::uint32_t entry) {
  return static_cast<std::uint32_t>((saved & ((std::uint64_t{1} << (entry & 63)) - 1)) >>
                                    ((entry >> hf::kCodeLengthShift) & 63));
}

// The entry a subtable pointer leads to, for bitbuf without the main
// table's bits.
HV_INFLATE_ALWAYS_INLINE std::uint32_t SubtableEntry(const std::uint32_t* table,
                                                     std::uint32_t pointer, std::uint64_t bitbuf) {
  return table[hf::EntryValue(pointer) +
               (bitbuf & ((std::uint64_t{1} << hf::EntryCodeLength(pointer)) - 1))];
}

HV_INFLATE_ALWAYS_INLINE void Copy16(std::uint8_t* dst, const std::uint8_t* src) {
  std::memcpy(dst, src, 16);
}

// Copies a match of length bytes from distance bytes back to out, as if byte
// by byte (a match may overlap its own output). The source is at src: just
// distance bytes before out or, for a source behind the ring's start, at
// the ring's end, a chunk or more after out, where the copy is a plain one.
// Writes whole words and may write up to 31 bytes past the match's end.
HV_INFLATE_ALWAYS_INLINE void CopyMatch(std::uint8_t* out, const std::uint8_t* src,
                                        std::size_t distance, std::size_t length) {
  std::uint8_t* dst = out;
  std::uint8_t* const end = out + length;
  if (distance >= 16) {
    // Each 16-byte read lies wholly before the 16 bytes being written, or
    // far after them.
    Copy16(dst, src);
    Copy16(dst + 16, src + 16);
    while (dst + 32 < end) {
      dst += 32;
      src += 32;
      Copy16(dst, src);
      Copy16(dst + 16, src + 16);
    }
  } else if (distance >= 8) {
    Store64(dst, Load64(src));
    Store64(dst + 8, Load64(src + 8));
    while (dst + 16 < end) {
      dst += 16;
      src += 16;
      Store64(dst, Load64(src));
      Store64(dst + 8, Load64(src + 8));
    }
  } else if (distance == 1) {
    const std::uint64_t run = 0x0101010101010101ull * *src;
    do {
      Store64(dst, run);
      Store64(dst + 8, run);
      dst += 16;
    } while (dst < end);
  } else {
    // A short period: once the first period repeated to a word's width is
    // written byte by byte, words copy from that many bytes back.
    const std::size_t stride = distance * ((8 + distance - 1) / distance);
    std::uint8_t* const bytewise_end = out + std::min(length, stride);
    while (dst < bytewise_end) *dst++ = *src++;
    src = dst - stride;
    while (dst < end) {
      Store64(dst, Load64(src));
      dst += 8;
      src += 8;
    }
  }
}
static_assert(kCopyOverrun >= 31, "word copies run past the end");
static_assert(kOutputSlack >= 3, "a step's literals stay in the chunk");
static_assert(kReadSlack >= 31, "word copies read past the end of their source");

class InflateEngine {
 public:
  InflateEngine(Stream& source, Stream& output, const InflateOptions& options)
      : source_(source),
        output_(output),
        options_(options),
        entries_(EntriesFor(options.deflate64)),
        ring_size_(kChunk * (options.deflate64 ? kDeflate64Chunks : kDeflateChunks)),
        window_(std::make_unique_for_overwrite<std::uint8_t[]>(ring_size_ + kReadSlack)),
        input_(std::make_unique_for_overwrite<std::uint8_t[]>(kFetchSize + kInputMargin)),
        tables_(std::make_unique_for_overwrite<Tables>()) {
    in_next_ = in_end_ = input_.get();
  }

  Cause Run();
  InflateResult Finish();
  bool Aborted() const { return aborted_; }

 private:
  struct Tables {
    std::array<std::uint32_t, kLitLenCapacity> litlen;
    std::array<std::uint32_t, kDistCapacity> dist;
    std::array<std::uint32_t, kPrecodeCapacity> precode;
  };

  bool Fetch();
  void TopUpInput();
  void RefillSlow();
  Cause Need(unsigned count, Cause cause) {
    if (bitsleft_ < count) RefillSlow();
    return bitsleft_ < count ? cause : Cause::kNone;
  }
  std::uint32_t TakeBits(unsigned count) {
    const auto value = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t{1} << count) - 1));
    bitbuf_ >>= count;
    bitsleft_ -= count;
    return value;
  }
  Cause ReadBits(unsigned count, Cause cause, std::uint32_t* value) {
    INFLATE_TRY(Need(count, cause));
    *value = TakeBits(count);
    return Cause::kNone;
  }
  Cause StoredBlock();
  void FixedTables();
  Cause DynamicTables();
  Cause BuildLitLen(const std::uint8_t* lengths, unsigned count);
  // Why the fast loop stopped, when not for bad data.
  enum class Stop { kBound, kEndOfBlock, kMatch };
  Cause HuffmanBlock();
  Cause FastHuffman(Stop* stop);
  Cause FastHuffmanBody(Stop* stop);
#ifdef HV_INFLATE_BMI2
  Cause FastHuffmanBmi2(Stop* stop);
#endif
  Cause CarefulHuffman(bool to_block_end, bool* block_ended);
  Cause PutByte(std::uint8_t byte) {
    window_[pos_++] = byte;
    return pos_ == boundary_ ? NextChunk() : Cause::kNone;
  }
  Cause PutMatch(std::size_t distance, std::size_t length);
  Cause NextChunk();

  Stream& source_;
  Stream& output_;
  const InflateOptions& options_;
  const SymbolEntries& entries_;
  const std::size_t ring_size_;
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint8_t[]> input_;
  std::unique_ptr<Tables> tables_;
  bool fixed_tables_ = false;  // the tables hold the fixed codes

  // Bit reader. Bits above bitsleft_ are either zero or the very bits that
  // follow in the stream (the word refill loads ahead), so OR-ing the next
  // bytes in at bitsleft_ never corrupts them. in_next_ is the first byte
  // whose bits are not counted in bitsleft_.
  std::uint64_t bitbuf_ = 0;
  unsigned bitsleft_ = 0;
  const std::uint8_t* in_next_ = nullptr;
  const std::uint8_t* in_end_ = nullptr;
  bool exhausted_ = false;
  bool aborted_ = false;
  std::uint64_t fetched_ = 0;

  // Output position in the ring, the end of its chunk, and the output
  // bytes before the ring's start (0 until the ring first wraps: then no
  // history lies behind the ring's start).
  std::size_t pos_ = 0;
  std::size_t boundary_ = kChunk;
  std::uint64_t lap_base_ = 0;
  // A match the fast loop left to PutMatch.
  std::size_t pending_distance_ = 0;
  std::size_t pending_length_ = 0;
  std::uint64_t written_ = 0;
  Crc32 crc_;
};

// Keeps the bytes not yet consumed (fewer than kInputMargin) and reads the
// next block of the source after them.
bool InflateEngine::Fetch() {
  if (exhausted_) return false;
  const auto kept = static_cast<std::size_t>(in_end_ - in_next_);
  std::memmove(input_.get(), in_next_, kept);
  const std::size_t got = source_.Read(input_.get() + kept, kFetchSize);
  in_next_ = input_.get();
  in_end_ = input_.get() + kept + got;
  fetched_ += got;
  if (options_.progress && options_.compressed_size > 0) {
    bool abort = false;
    options_.progress(ArcRoundedPercent(fetched_, options_.compressed_size), abort);
    if (abort) aborted_ = true;
  }
  if (got == 0 || aborted_) exhausted_ = true;
  return got != 0;
}

void InflateEngine::TopUpInput() {
  while (static_cast<std::size_t>(in_end_ - in_next_) < kInputMargin && Fetch()) {
  }
}

void InflateEngine::RefillSlow() {
  while (bitsleft_ < 56) {
    if (in_next_ == in_end_ && !Fetch()) return;
    bitbuf_ |= std::uint64_t{*in_next_++} << bitsleft_;
    bitsleft_ += 8;
  }
}

// The output reached the end of its chunk: it goes on in the next one, at
// the ring's start after its end, once that chunk's bytes of the last lap
// are written out.
Cause InflateEngine::NextChunk() {
  if (pos_ == ring_size_) {
    pos_ = 0;
    lap_base_ += ring_size_;
  }
  boundary_ = pos_ + kChunk;
  if (lap_base_ == 0) return Cause::kNone;
  INFLATE_REQUIRE(written_ + kChunk <= options_.max_output, Cause::kTooMuchOutput);
  crc_.Update(window_.get() + pos_, kChunk);
  output_.WriteBuffer(window_.get() + pos_, kChunk);
  written_ += kChunk;
  return Cause::kNone;
}

// Copies a match exactly, byte for byte as the format defines it, across
// chunk ends and the ring's wrap.
Cause InflateEngine::PutMatch(std::size_t distance, std::size_t length) {
  INFLATE_REQUIRE(distance <= lap_base_ + pos_, Cause::kDistanceTooFar);
  std::uint8_t* const window = window_.get();
  std::size_t src = pos_ >= distance ? pos_ - distance : pos_ + ring_size_ - distance;
  while (length > 0) {
    const std::size_t count = std::min({length, boundary_ - pos_, ring_size_ - src});
    // A source behind the ring's start lies a whole chunk or more after the
    // output; only a source just before the output can overlap it.
    if (distance >= count) {
      std::memcpy(window + pos_, window + src, count);
    } else {
      for (std::size_t i = 0; i < count; ++i) window[pos_ + i] = window[src + i];
    }
    pos_ += count;
    src += count;
    length -= count;
    if (src == ring_size_) src = 0;
    if (pos_ == boundary_) INFLATE_TRY(NextChunk());
  }
  return Cause::kNone;
}

Cause InflateEngine::StoredBlock() {
  TakeBits(bitsleft_ & 7);
  std::uint32_t length = 0;
  std::uint32_t not_length = 0;
  INFLATE_TRY(ReadBits(16, Cause::kNoDataReadBits, &length));
  INFLATE_TRY(ReadBits(16, Cause::kNoDataReadBits, &not_length));
  INFLATE_REQUIRE(length == (~not_length & 0xFFFF), Cause::kBadStoredLength);
  // Whole bytes still in the bit buffer come first, then the input buffer.
  // A block shorter than what the buffer holds (the empty block of a sync or
  // full flush) leaves the rest there for the next block header.
  while (length > 0 && bitsleft_ >= 8) {
    INFLATE_TRY(PutByte(static_cast<std::uint8_t>(TakeBits(8))));
    --length;
  }
  if (length == 0) return Cause::kNone;
  // The buffer is empty (the header left it byte-aligned); bits loaded ahead
  // are now read directly from the input.
  bitbuf_ = 0;
  while (length > 0) {
    if (in_next_ == in_end_) INFLATE_REQUIRE(Fetch(), Cause::kNoDataReadBuffer);
    std::size_t chunk = std::min<std::size_t>(length, static_cast<std::size_t>(in_end_ - in_next_));
    chunk = std::min(chunk, boundary_ - pos_);
    std::memcpy(window_.get() + pos_, in_next_, chunk);
    in_next_ += chunk;
    pos_ += chunk;
    length -= static_cast<std::uint32_t>(chunk);
    if (pos_ == boundary_) INFLATE_TRY(NextChunk());
  }
  return Cause::kNone;
}

Cause InflateEngine::BuildLitLen(const std::uint8_t* lengths, unsigned count) {
  std::uint32_t* const table = tables_->litlen.data();
  INFLATE_REQUIRE(
      hf::BuildTable(table, kLitLenCapacity, kLitLenBits, lengths, count, entries_.litlen.data(),
                     hf::Entry(0, 0, hf::kInvalid)) == hf::BuildResult::kOk,
      Cause::kCodeLengthOutOfRange);
  return Cause::kNone;
}

void InflateEngine::FixedTables() {
  if (fixed_tables_) return;
  std::array<std::uint8_t, 288 + 32> lengths{};
  for (unsigned s = 0; s < 144; ++s) lengths[s] = 8;
  for (unsigned s = 144; s < 256; ++s) lengths[s] = 9;
  for (unsigned s = 256; s < 280; ++s) lengths[s] = 7;
  for (unsigned s = 280; s < 288; ++s) lengths[s] = 8;
  for (unsigned s = 288; s < 320; ++s) lengths[s] = 5;
  BuildLitLen(lengths.data(), 288);
  hf::BuildTable(tables_->dist.data(), kDistCapacity, kDistBits, lengths.data() + 288, 32,
                 entries_.dist.data(), hf::Entry(0, 0, hf::kInvalid));
  fixed_tables_ = true;
}

Cause InflateEngine::DynamicTables() {
  fixed_tables_ = false;
  std::uint32_t value = 0;
  INFLATE_TRY(ReadBits(5, Cause::kNoDataReadBits, &value));
  const unsigned num_litlen = value + 257;
  INFLATE_TRY(ReadBits(5, Cause::kNoDataReadBits, &value));
  const unsigned num_dist = value + 1;
  INFLATE_TRY(ReadBits(4, Cause::kNoDataReadBits, &value));
  const unsigned num_precode = value + 4;
  INFLATE_REQUIRE(num_litlen <= kMaxLitLenCodes, Cause::kTooManyLiterals);
  INFLATE_REQUIRE(options_.deflate64 || num_dist <= kMaxDistCodes, Cause::kTooManyDistances);

  std::array<std::uint8_t, kNumPrecodes> precode_lengths{};
  for (unsigned i = 0; i < num_precode; ++i) {
    INFLATE_TRY(ReadBits(3, Cause::kNoDataReadBits, &value));
    precode_lengths[kPrecodeOrder[i]] = static_cast<std::uint8_t>(value);
  }
  const std::uint32_t bad_precode = hf::Entry(0, 0, hf::kInvalid);
  INFLATE_REQUIRE(hf::BuildTable(tables_->precode.data(), kPrecodeCapacity, kPrecodeBits,
                                 precode_lengths.data(), kNumPrecodes, entries_.precode.data(),
                                 bad_precode) == hf::BuildResult::kOk,
                  Cause::kCodeLengthOutOfRange);

  std::array<std::uint8_t, kMaxLitLenCodes + kMaxDistCodes64> lengths{};
  const unsigned total = num_litlen + num_dist;
  for (unsigned i = 0; i < total;) {
    if (bitsleft_ < 7) RefillSlow();
    unsigned bits = 0;
    const std::uint32_t entry = hf::Decode(tables_->precode.data(), kPrecodeBits, bitbuf_, &bits);
    if ((entry & hf::kInvalid) != 0) {
      INFLATE_REQUIRE(!exhausted_ || bitsleft_ >= 7, Cause::kNoDataDiscardBits);
      return Cause::kBadPrecodeSymbol;
    }
    INFLATE_REQUIRE(bits <= bitsleft_, Cause::kNoDataDiscardBits);
    TakeBits(bits);
    const std::uint32_t symbol = hf::EntryValue(entry);
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    unsigned count = 0;
    if (symbol == 16) {
      INFLATE_REQUIRE(i > 0, Cause::kCodeLengthOutOfRange);
      repeated = lengths[i - 1];
      INFLATE_TRY(ReadBits(2, Cause::kNoDataReadBits, &value));
      count = 3 + value;
    } else if (symbol == 17) {
      INFLATE_TRY(ReadBits(3, Cause::kNoDataReadBits, &value));
      count = 3 + value;
    } else {
      INFLATE_TRY(ReadBits(7, Cause::kNoDataReadBits, &value));
      count = 11 + value;
    }
    INFLATE_REQUIRE(i + count <= total, Cause::kCodeLengthOutOfRange);
    for (; count > 0; --count) lengths[i++] = repeated;
  }
  INFLATE_TRY(BuildLitLen(lengths.data(), num_litlen));
  INFLATE_REQUIRE(hf::BuildTable(tables_->dist.data(), kDistCapacity, kDistBits,
                                 lengths.data() + num_litlen, num_dist, entries_.dist.data(),
                                 hf::Entry(0, 0, hf::kInvalid)) == hf::BuildResult::kOk,
                  Cause::kCodeLengthOutOfRange);
  return Cause::kNone;
}

// A block's codes: word-at-a-time while the input holds kInputMargin bytes
// ahead (refilled from the source as it runs low), then symbol by symbol,
// with every check, once the source has nothing more. Symbol by symbol too
// across the end of each chunk, and for the matches the fast loop leaves.
Cause InflateEngine::HuffmanBlock() {
  for (;;) {
    if (static_cast<std::size_t>(in_end_ - in_next_) < kInputMargin) TopUpInput();
    bool block_ended = false;
    if (static_cast<std::size_t>(in_end_ - in_next_) < kInputMargin)
      return CarefulHuffman(true, &block_ended);
    if (pos_ + kOutputSlack >= boundary_) {
      INFLATE_TRY(CarefulHuffman(false, &block_ended));
      if (block_ended) return Cause::kNone;
      continue;
    }
    Stop stop = Stop::kBound;
    INFLATE_TRY(FastHuffman(&stop));
    if (stop == Stop::kEndOfBlock) return Cause::kNone;
    if (stop == Stop::kMatch) INFLATE_TRY(PutMatch(pending_distance_, pending_length_));
  }
}

// The hot loop. The bit reader and the output position live in locals, since
// stores through the byte window could otherwise alias the members and force
// reloads after every output byte. It checks its bounds once per step: the
// input margin covers the step's refills and the reserve before the chunk's
// end its writes.
// Returns when a bound is reached, the block ends, a match needs PutMatch
// (stop tells which) or the data is bad.
//
// Only the low byte of the local bitsleft counts: entries are subtracted
// whole (their consumed field is their low bits and no flag lies in that
// byte but the invalid one's, whose exit puts it back), which takes no
// masking on the way. Each entry is consumed before the loop tests what it
// is: a subtable pointer drops the main table's bits, the end of block its
// code.
HV_INFLATE_ALWAYS_INLINE Cause InflateEngine::FastHuffmanBody(Stop* stop) {
  std::uint64_t bitbuf = bitbuf_;
  std::uint32_t bitsleft = bitsleft_;
  const std::uint8_t* in_next = in_next_;
  const std::uint8_t* const in_fast_end = in_end_ - kInputMargin;
  std::uint8_t* const window = window_.get();
  std::uint8_t* out = window + pos_;
  std::uint8_t* const out_fast_end = window + boundary_ - kOutputSlack;
  const std::size_t match_limit = boundary_ - kCopyOverrun;
  const std::size_t ring_size = ring_size_;
  // A source behind the ring's start lies this much further on: at the
  // ring's end once there was a lap, nowhere (past the ring) before.
  const std::size_t wrap = lap_base_ != 0 ? ring_size : 0;
  const std::uint32_t* const litlen = tables_->litlen.data();
  const std::uint32_t* const dist_table = tables_->dist.data();
  constexpr std::uint64_t kLitLenMask = (1u << kLitLenBits) - 1;
  constexpr std::uint64_t kDistMask = (1u << kDistBits) - 1;
  Cause cause = Cause::kNone;

// Branch-free: loads the next 8 bytes behind the bits held and advances by
// the whole bytes that fit, leaving 56 to 63 bits. (x86 shifts count modulo
// 64, so "& 63" costs nothing.)
#define REFILL()                                  \
  do {                                            \
    bitbuf |= Load64(in_next) << (bitsleft & 63); \
    in_next += 7 - ((bitsleft >> 3) & 7);         \
    bitsleft |= 56;                               \
  } while (0)
#define CONSUME(entry)       \
  do {                       \
    bitbuf >>= ((entry)&63); \
    bitsleft -= (entry);     \
  } while (0)
// Drops the entry's bits and looks up both entries that may come next: the
// literal/length entry after a literal and the distance entry after a
// length. Both loads are issued before the branch on the entry's kind, so
// when that branch was mispredicted, the right path finds its entry loaded.
#define STEP()                                  \
  do {                                          \
    saved = bitbuf;                             \
    CONSUME(entry);                             \
    next = litlen[bitbuf & kLitLenMask];        \
    next_dist = dist_table[bitbuf & kDistMask]; \
  } while (0)
// Stores the literal of the consumed entry and goes on with the next entry.
#define PUT_LITERAL()                                          \
  do {                                                         \
    *out++ = static_cast<std::uint8_t>(hf::EntryValue(entry)); \
    entry = next;                                              \
  } while (0)

  REFILL();
  std::uint32_t entry = litlen[bitbuf & kLitLenMask];
  std::uint32_t next;
  std::uint32_t next_dist;
  std::uint64_t saved;
  // The caller leaves room for a first step. A match leaves the loop unless
  // it ends kCopyOverrun before the chunk's end, so only literal steps need
  // the output checked after them.
  do {
    STEP();
    if ((entry & hf::kLiteral) != 0) {
      // Up to three literals per refill.
      PUT_LITERAL();
      STEP();
      if ((entry & hf::kLiteral) != 0) {
        PUT_LITERAL();
        STEP();
        if ((entry & hf::kLiteral) != 0) {
          PUT_LITERAL();
          REFILL();
          if (out >= out_fast_end) break;
          continue;
        }
      }
    }
    if ((entry & hf::kExceptional) != 0) [[unlikely]] {
      if ((entry & hf::kSubtable) != 0) {
        // The main table's bits are dropped; the rest of the code and any
        // extra bits come from the subtable.
        entry = SubtableEntry(litlen, entry, bitbuf);
        STEP();
        if ((entry & hf::kLiteral) != 0) {
          PUT_LITERAL();
          REFILL();
          if (out >= out_fast_end) break;
          continue;
        }
      }
      if ((entry & hf::kEndOfBlock) != 0) {
        *stop = Stop::kEndOfBlock;
        break;
      }
      if ((entry & hf::kInvalid) != 0) {
        bitsleft += entry & 0xFF;
        cause = Cause::kBadLengthSymbol;
        break;
      }
    }
    const std::size_t length = hf::EntryValue(entry) + ExtraBits(saved, entry);
    entry = next_dist;
    REFILL();
    if ((entry & hf::kExceptional) != 0) [[unlikely]] {
      if ((entry & hf::kSubtable) != 0) {
        bitbuf >>= kDistBits;
        bitsleft -= kDistBits;
        entry = SubtableEntry(dist_table, entry, bitbuf);
      }
      if ((entry & hf::kInvalid) != 0) {
        cause = Cause::kBadDistanceSymbol;
        break;
      }
    }
    saved = bitbuf;
    CONSUME(entry);
    const std::size_t distance = hf::EntryValue(entry) + ExtraBits(saved, entry);
    // The source's place in the ring: a source behind the ring's start
    // continues from its end, chosen without a branch, as the choice
    // follows the data. PutMatch takes the rare rest: a distance beyond the
    // output so far (its place lies past the ring, or wrapped around below
    // zero), a source running over the ring's end, a copy that would reach
    // the next chunk.
    const auto behind = static_cast<std::size_t>(out - window);
    const std::size_t from =
        behind - distance + (wrap & (std::size_t{0} - std::size_t{distance > behind}));
    if (from > ring_size - length || behind + length > match_limit) [[unlikely]] {
      pending_distance_ = distance;
      pending_length_ = length;
      *stop = Stop::kMatch;
      break;
    }
    // The next lookup goes before the copy: its stores through bytes could
    // alias the table, so the compiler would not start the load earlier.
    entry = litlen[bitbuf & kLitLenMask];
    REFILL();
    CopyMatch(out, window + from, distance, length);
    out += length;
  } while (in_next <= in_fast_end);
#undef REFILL
#undef CONSUME
#undef STEP
#undef PUT_LITERAL
  bitbuf_ = bitbuf;
  bitsleft_ = bitsleft & 0xFF;
  in_next_ = in_next;
  pos_ = static_cast<std::size_t>(out - window);
  return cause;
}

Cause InflateEngine::FastHuffman(Stop* stop) {
#ifdef HV_INFLATE_BMI2
  // BMI2's shifts take their count from any register and leave the flags
  // alone, which shortens the chain from one table lookup to the next.
  static const bool has_bmi2 = __builtin_cpu_supports("bmi2");
  if (has_bmi2) return FastHuffmanBmi2(stop);
#endif
  return FastHuffmanBody(stop);
}

#ifdef HV_INFLATE_BMI2
__attribute__((target("bmi2"))) Cause InflateEngine::FastHuffmanBmi2(Stop* stop) {
  return FastHuffmanBody(stop);
}
#endif

// One symbol at a time: each code is checked against the bits that are
// really there, and running out names the reading step that ran out; each
// byte is written exactly. Runs to the block's end (block_ended) or, unless
// to_block_end, until the output has room for the fast loop again.
Cause InflateEngine::CarefulHuffman(bool to_block_end, bool* block_ended) {
  const std::uint32_t* const litlen = tables_->litlen.data();
  const std::uint32_t* const dist_table = tables_->dist.data();
  for (;;) {
    if (!to_block_end && pos_ + kOutputSlack < boundary_) return Cause::kNone;
    RefillSlow();
    unsigned bits = 0;
    std::uint32_t entry = hf::Decode(litlen, kLitLenBits, bitbuf_, &bits);
    if ((entry & hf::kLiteral) != 0 && bits <= bitsleft_) {
      TakeBits(bits);
      INFLATE_TRY(PutByte(static_cast<std::uint8_t>(hf::EntryValue(entry))));
      continue;
    }
    if ((entry & hf::kInvalid) != 0)
      return bitsleft_ < kMaxCodeBits && exhausted_ ? Cause::kNoDataDiscardBits
                                                    : Cause::kBadLengthSymbol;
    INFLATE_REQUIRE(bits <= bitsleft_, Cause::kNoDataDiscardBits);
    TakeBits(bits);
    if ((entry & hf::kEndOfBlock) != 0) {
      *block_ended = true;
      return Cause::kNone;
    }
    std::uint32_t extra = 0;
    INFLATE_TRY(ReadBits(hf::EntryConsumed(entry) - hf::EntryCodeLength(entry),
                         Cause::kNoDataReadBits, &extra));
    const std::size_t length = hf::EntryValue(entry) + extra;

    RefillSlow();
    entry = hf::Decode(dist_table, kDistBits, bitbuf_, &bits);
    if ((entry & hf::kInvalid) != 0)
      return bitsleft_ < kMaxCodeBits && exhausted_ ? Cause::kNoDataDiscardBits
                                                    : Cause::kBadDistanceSymbol;
    INFLATE_REQUIRE(bits <= bitsleft_, Cause::kNoDataDiscardBits);
    TakeBits(bits);
    const unsigned extra_bits = hf::EntryConsumed(entry) - hf::EntryCodeLength(entry);
    INFLATE_REQUIRE(extra_bits <= bitsleft_, Cause::kNoDataReadBits);
    const std::size_t distance = hf::EntryValue(entry) + TakeBits(extra_bits);
    INFLATE_TRY(PutMatch(distance, length));
  }
}

Cause InflateEngine::Run() {
  for (;;) {
    std::uint32_t final_block = 0;
    std::uint32_t type = 0;
    INFLATE_TRY(ReadBits(1, Cause::kNoDataReadBit, &final_block));
    INFLATE_TRY(ReadBits(2, Cause::kNoDataReadBits, &type));
    switch (type) {
      case 0: INFLATE_TRY(StoredBlock()); break;
      case 1:
        FixedTables();
        INFLATE_TRY(HuffmanBlock());
        break;
      case 2:
        INFLATE_TRY(DynamicTables());
        INFLATE_TRY(HuffmanBlock());
        break;
      default: return Cause::kBadBlockType;
    }
    if (final_block != 0) return Cause::kNone;
  }
}

InflateResult InflateEngine::Finish() {
  // The rest of the last lap, after the current chunk, then this lap's.
  const std::size_t older = lap_base_ != 0 ? ring_size_ - boundary_ : 0;
  if (written_ + older + pos_ > options_.max_output)
    throw EArcInflateError(CauseText(Cause::kTooMuchOutput));
  for (const auto& [start, count] :
       {std::pair{boundary_, older}, std::pair{std::size_t{0}, pos_}}) {
    crc_.Update(window_.get() + start, count);
    output_.WriteBuffer(window_.get() + start, count);
    written_ += count;
  }
  if (options_.leave_source_after_data && !aborted_) {
    const auto unread = static_cast<std::int64_t>(in_end_ - in_next_) + bitsleft_ / 8;
    if (unread > 0) source_.Seek(-unread, Stream::Origin::kCurrent);
  }
  return InflateResult{crc_.Value(), written_, aborted_};
}

}  // namespace

InflateResult Inflate(Stream& source, Stream& output, const InflateOptions& options) {
  InflateEngine engine(source, output, options);
  const Cause cause = engine.Run();
  // After an abort the data simply stops; what was produced is kept and the
  // member's CRC check tells the rest.
  if (cause != Cause::kNone && !engine.Aborted()) throw EArcInflateError(CauseText(cause));
  return engine.Finish();
}

}  // namespace hv
