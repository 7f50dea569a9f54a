#include "transfer/zip/inflater.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/crc32.h"
#include "transfer/zip/huffman_table.h"

namespace hv {
namespace {

namespace hf = huffman;

constexpr std::size_t kFetchSize = 16384;
constexpr std::size_t kSlide = 32768;
constexpr std::size_t kDeflateThreshold = 65536;
constexpr std::size_t kDeflate64Threshold = 98304;
constexpr std::size_t kDeflateMaxMatch = 258;
constexpr std::size_t kDeflate64MaxMatch = 65538;
// Match copies move eight bytes at a step and may run up to 7 bytes past the
// match's end.
constexpr std::size_t kCopySlack = 8;

constexpr unsigned kLitLenBits = 10;
constexpr unsigned kDistBits = 8;
constexpr unsigned kPrecodeBits = 7;
// zlib's "enough" bounds for these root widths are 1332 and 400 entries.
constexpr std::size_t kLitLenCapacity = 2048;
constexpr std::size_t kDistCapacity = 1024;
constexpr std::size_t kPrecodeCapacity = 1u << kPrecodeBits;
constexpr unsigned kMaxLitLenCodes = 286;
constexpr unsigned kMaxDistCodes = 30;
constexpr unsigned kMaxDistCodes64 = 32;
constexpr unsigned kNumPrecodes = 19;
static_assert(kMaxLitLenCodes + kMaxDistCodes64 <= 320);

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
  for (std::uint32_t s = 0; s < 256; ++s) e.litlen[s] = hf::Entry(s, 0, hf::kLiteral);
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

std::uint64_t LoadLe64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);  // x86 and x86_64 are little-endian
  return v;
}

class InflateEngine {
 public:
  InflateEngine(Stream& source, Stream& output, const InflateOptions& options)
      : source_(source),
        output_(output),
        options_(options),
        entries_(EntriesFor(options.deflate64)),
        threshold_(options.deflate64 ? kDeflate64Threshold : kDeflateThreshold),
        max_match_(options.deflate64 ? kDeflate64MaxMatch : kDeflateMaxMatch),
        window_(new std::uint8_t[threshold_ + max_match_ + kCopySlack]),
        input_(new std::uint8_t[kFetchSize]),
        tables_(std::make_unique<Tables>()) {}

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
  Cause FixedTables();
  Cause DynamicTables();
  Cause HuffmanBlock();
  Cause Slide();

  Stream& source_;
  Stream& output_;
  const InflateOptions& options_;
  const SymbolEntries& entries_;
  const std::size_t threshold_;
  const std::size_t max_match_;
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint8_t[]> input_;
  std::unique_ptr<Tables> tables_;

  // Bit reader. Bits above bitsleft_ are either zero or the very bits that
  // follow in the stream (the word refill loads ahead), so OR-ing the next
  // bytes in at bitsleft_ never corrupts them.
  std::uint64_t bitbuf_ = 0;
  unsigned bitsleft_ = 0;
  const std::uint8_t* in_next_ = nullptr;
  const std::uint8_t* in_end_ = nullptr;
  bool exhausted_ = false;
  bool aborted_ = false;
  std::uint64_t fetched_ = 0;

  std::size_t pos_ = 0;  // bytes in the window
  std::uint64_t written_ = 0;
  Crc32 crc_;
};

bool InflateEngine::Fetch() {
  if (exhausted_) return false;
  const std::size_t got = source_.Read(input_.get(), kFetchSize);
  in_next_ = input_.get();
  in_end_ = input_.get() + got;
  fetched_ += got;
  if (options_.progress && options_.compressed_size > 0) {
    bool abort = false;
    options_.progress(ArcRoundedPercent(fetched_, options_.compressed_size), abort);
    if (abort) aborted_ = true;
  }
  if (got == 0 || aborted_) exhausted_ = true;
  return got != 0;
}

void InflateEngine::RefillSlow() {
  while (bitsleft_ <= 56) {
    if (in_next_ == in_end_ && !Fetch()) return;
    bitbuf_ |= std::uint64_t{*in_next_++} << bitsleft_;
    bitsleft_ += 8;
  }
}

Cause InflateEngine::Slide() {
  while (pos_ >= threshold_) {
    INFLATE_REQUIRE(written_ + kSlide <= options_.max_output, Cause::kTooMuchOutput);
    crc_.Update(window_.get(), kSlide);
    output_.WriteBuffer(window_.get(), kSlide);
    written_ += kSlide;
    std::memmove(window_.get(), window_.get() + kSlide, pos_ - kSlide);
    pos_ -= kSlide;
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
    window_[pos_++] = static_cast<std::uint8_t>(TakeBits(8));
    --length;
  }
  INFLATE_TRY(Slide());
  if (length == 0) return Cause::kNone;
  // The buffer is empty (the header left it byte-aligned); bits loaded ahead
  // are now read directly from the input.
  bitbuf_ = 0;
  while (length > 0) {
    if (in_next_ == in_end_) INFLATE_REQUIRE(Fetch(), Cause::kNoDataReadBuffer);
    std::size_t chunk = std::min<std::size_t>(length, static_cast<std::size_t>(in_end_ - in_next_));
    chunk = std::min(chunk, threshold_ - pos_);
    std::memcpy(window_.get() + pos_, in_next_, chunk);
    in_next_ += chunk;
    pos_ += chunk;
    length -= static_cast<std::uint32_t>(chunk);
    INFLATE_TRY(Slide());
  }
  return Cause::kNone;
}

Cause InflateEngine::FixedTables() {
  std::array<std::uint8_t, 288 + 32> lengths{};
  for (unsigned s = 0; s < 144; ++s) lengths[s] = 8;
  for (unsigned s = 144; s < 256; ++s) lengths[s] = 9;
  for (unsigned s = 256; s < 280; ++s) lengths[s] = 7;
  for (unsigned s = 280; s < 288; ++s) lengths[s] = 8;
  for (unsigned s = 288; s < 320; ++s) lengths[s] = 5;
  hf::BuildTable(tables_->litlen.data(), kLitLenCapacity, kLitLenBits, lengths.data(), 288,
                 entries_.litlen.data(), hf::Entry(0, 0, hf::kInvalid));
  hf::BuildTable(tables_->dist.data(), kDistCapacity, kDistBits, lengths.data() + 288, 32,
                 entries_.dist.data(), hf::Entry(0, 0, hf::kInvalid));
  return Cause::kNone;
}

Cause InflateEngine::DynamicTables() {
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
  INFLATE_REQUIRE(hf::BuildTable(tables_->litlen.data(), kLitLenCapacity, kLitLenBits,
                                 lengths.data(), num_litlen, entries_.litlen.data(),
                                 hf::Entry(0, 0, hf::kInvalid)) == hf::BuildResult::kOk,
                  Cause::kCodeLengthOutOfRange);
  INFLATE_REQUIRE(hf::BuildTable(tables_->dist.data(), kDistCapacity, kDistBits,
                                 lengths.data() + num_litlen, num_dist, entries_.dist.data(),
                                 hf::Entry(0, 0, hf::kInvalid)) == hf::BuildResult::kOk,
                  Cause::kCodeLengthOutOfRange);
  return Cause::kNone;
}

// The hot loop. The bit reader and the window position live in locals, since
// stores through the byte window could otherwise alias the members and force
// reloads after every output byte; they go back to the members around every
// call that needs them.
Cause InflateEngine::HuffmanBlock() {
  std::uint64_t bitbuf = bitbuf_;
  unsigned bitsleft = bitsleft_;
  const std::uint8_t* in_next = in_next_;
  const std::uint8_t* in_end = in_end_;
  std::size_t pos = pos_;
  std::uint8_t* const window = window_.get();
  const std::uint32_t* const litlen = tables_->litlen.data();
  const std::uint32_t* const dist_table = tables_->dist.data();
  const std::size_t threshold = threshold_;

#define SAVE_STATE() (bitbuf_ = bitbuf, bitsleft_ = bitsleft, in_next_ = in_next, pos_ = pos)
#define LOAD_STATE() \
  (bitbuf = bitbuf_, bitsleft = bitsleft_, in_next = in_next_, in_end = in_end_, pos = pos_)
#define REFILL()                               \
  do {                                         \
    if (in_end - in_next >= 8) {               \
      bitbuf |= LoadLe64(in_next) << bitsleft; \
      in_next += (63 - bitsleft) >> 3;         \
      bitsleft |= 56;                          \
    } else {                                   \
      SAVE_STATE();                            \
      RefillSlow();                            \
      LOAD_STATE();                            \
    }                                          \
  } while (0)
#define FAIL(cause) \
  do {              \
    SAVE_STATE();   \
    return (cause); \
  } while (0)

  for (;;) {
    REFILL();
    unsigned bits = 0;
    std::uint32_t entry = hf::Decode(litlen, kLitLenBits, bitbuf, &bits);
    if ((entry & hf::kLiteral) != 0 && bits <= bitsleft) {
      // A refill holds at least 56 bits and a literal takes at most 15, so
      // runs of literals are taken three at a time; the window's slack
      // absorbs them before the slide check.
      bitbuf >>= bits;
      bitsleft -= bits;
      window[pos++] = static_cast<std::uint8_t>(hf::EntryValue(entry));
      for (int more = 0; more < 2; ++more) {
        entry = hf::Decode(litlen, kLitLenBits, bitbuf, &bits);
        if ((entry & hf::kLiteral) == 0 || bits > bitsleft) break;
        bitbuf >>= bits;
        bitsleft -= bits;
        window[pos++] = static_cast<std::uint8_t>(hf::EntryValue(entry));
      }
      if (pos >= threshold) {
        SAVE_STATE();
        INFLATE_TRY(Slide());
        LOAD_STATE();
      }
      continue;
    }
    if ((entry & hf::kInvalid) != 0)
      FAIL(bitsleft < 15 && exhausted_ ? Cause::kNoDataDiscardBits : Cause::kBadLengthSymbol);
    if (bits > bitsleft) FAIL(Cause::kNoDataDiscardBits);
    bitbuf >>= bits;
    bitsleft -= bits;
    if ((entry & hf::kEndOfBlock) != 0) break;

    unsigned extra = hf::EntryExtra(entry);
    if (bitsleft < extra) {
      REFILL();
      if (bitsleft < extra) FAIL(Cause::kNoDataReadBits);
    }
    const std::size_t length = hf::EntryValue(entry) +
                               static_cast<std::size_t>(bitbuf & ((std::uint64_t{1} << extra) - 1));
    bitbuf >>= extra;
    bitsleft -= extra;

    if (bitsleft < 32) REFILL();  // deflate64's 16 extra length bits may leave too few
    entry = hf::Decode(dist_table, kDistBits, bitbuf, &bits);
    if ((entry & hf::kInvalid) != 0)
      FAIL(bitsleft < 15 && exhausted_ ? Cause::kNoDataDiscardBits : Cause::kBadDistanceSymbol);
    if (bits > bitsleft) FAIL(Cause::kNoDataDiscardBits);
    bitbuf >>= bits;
    bitsleft -= bits;
    extra = hf::EntryExtra(entry);
    if (bitsleft < extra) FAIL(Cause::kNoDataReadBits);
    const std::size_t distance =
        hf::EntryValue(entry) +
        static_cast<std::size_t>(bitbuf & ((std::uint64_t{1} << extra) - 1));
    bitbuf >>= extra;
    bitsleft -= extra;
    if (distance > pos) FAIL(Cause::kDistanceTooFar);

    std::uint8_t* dst = window + pos;
    const std::uint8_t* src = dst - distance;
    std::uint8_t* const end = dst + length;
    if (distance >= 8) {
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < end);
    } else if (distance == 1) {
      std::memset(dst, *src, length);
    } else {
      do *dst++ = *src++;
      while (dst < end);
    }
    pos += length;
    if (pos >= threshold) {
      SAVE_STATE();
      INFLATE_TRY(Slide());
      LOAD_STATE();
    }
  }
  SAVE_STATE();
  return Cause::kNone;
#undef SAVE_STATE
#undef LOAD_STATE
#undef REFILL
#undef FAIL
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
        INFLATE_TRY(FixedTables());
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
  if (written_ + pos_ > options_.max_output)
    throw EArcInflateError(CauseText(Cause::kTooMuchOutput));
  crc_.Update(window_.get(), pos_);
  output_.WriteBuffer(window_.get(), pos_);
  written_ += pos_;
  pos_ = 0;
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
