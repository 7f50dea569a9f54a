// The inflater against zlib's deflater, and hand-built broken streams.
#include "transfer/zip/inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "tests/zip/zip_test_support.h"
#include "transfer/zip/arc_exceptions.h"

namespace {

using zt::BitWriter;

const std::string kPrefix =
    "Inflate error, possibly a corrupted compressed stream. (Internal cause: ";

std::string Inflated(const std::string& compressed, hv::InflateOptions options = {},
                     std::size_t step = 1 << 20) {
  zt::TrickleStream source(compressed.data(), compressed.size(), step);
  hv::MemoryStream output;
  const hv::InflateResult result = hv::Inflate(source, output, options);
  EXPECT_EQ(result.written, output.View().size());
  EXPECT_EQ(result.crc, zt::Crc(std::string(output.View())));
  return std::string(output.View());
}

std::string Sample(const std::string& kind) {
  std::mt19937 random(7);
  std::string data;
  if (kind == "text") {
    const char* words[] = {"patient ", "dossier ", "clinique ", "rendez-vous\n", "Helvin "};
    while (data.size() < 300000) data += words[random() % 5];
  } else if (kind == "random") {
    for (int i = 0; i < 100000; ++i) data += static_cast<char>(random());
  } else if (kind == "zeros") {
    data.assign(400000, '\0');
  } else if (kind == "short-period") {
    for (int i = 0; i < 200000; ++i) data += "abc"[i % 3];
  } else if (kind == "one") {
    data = "x";
  }
  return data;
}

struct RoundTrip {
  const char* name;
  const char* kind;
  int level;
  int strategy;
  const char* why;
};

void PrintTo(const RoundTrip& row, std::ostream* os) {
  *os << row.name;
}

class InflateRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(InflateRoundTrip, MatchesZlibInput) {
  const RoundTrip& row = GetParam();
  const std::string data = Sample(row.kind);
  const std::string compressed = zt::ZlibDeflate(data, row.level, row.strategy);
  EXPECT_EQ(Inflated(compressed), data) << row.why;
  // The same stream handed over in odd small pieces decodes the same.
  EXPECT_EQ(Inflated(compressed, {}, 7), data) << row.why << " (7-byte reads)";
}

INSTANTIATE_TEST_SUITE_P(
    Inflater, InflateRoundTrip,
    testing::Values(RoundTrip{"Empty", "", 6, Z_DEFAULT_STRATEGY,
                              "an empty stream is one final fixed block"},
                    RoundTrip{"OneLiteral", "one", 6, Z_DEFAULT_STRATEGY, "a single literal"},
                    RoundTrip{"StoredBlocks", "text", 0, Z_DEFAULT_STRATEGY,
                              "stored blocks across window slides"},
                    RoundTrip{"FastMatches", "text", 1, Z_DEFAULT_STRATEGY, "fast matches"},
                    RoundTrip{"LongDynamicBlocks", "text", 9, Z_DEFAULT_STRATEGY,
                              "long dynamic blocks and far distances"},
                    RoundTrip{"FixedBlocks", "text", 6, Z_FIXED, "fixed-code blocks only"},
                    RoundTrip{"LiteralsOnly", "text", 6, Z_HUFFMAN_ONLY, "literals only"},
                    RoundTrip{"Incompressible", "random", 6, Z_DEFAULT_STRATEGY,
                              "incompressible data: stored and long codes"},
                    RoundTrip{"ZeroRuns", "zeros", 9, Z_DEFAULT_STRATEGY, "distance-1 runs of 258"},
                    RoundTrip{"RunLength", "zeros", 6, Z_RLE, "run-length matches"},
                    RoundTrip{"ShortPeriod", "short-period", 9, Z_DEFAULT_STRATEGY,
                              "overlapping copies shorter than a word"}),
    [](const testing::TestParamInfo<RoundTrip>& row) { return std::string(row.param.name); });

// zlib is the oracle: what it inflates from a stream, ours must too.
std::string ZlibInflate(const std::string& compressed) {
  z_stream z{};
  inflateInit2(&z, -15);
  std::string out;
  std::string chunk(65536, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END) << "zlib refuses the stream";
  return out;
}

// One zlib stream written in pieces, each ended by its own flush.
struct Piece {
  std::string data;
  int flush;
};

std::string ZlibDeflatePieces(const std::vector<Piece>& pieces, int strategy) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, strategy);
  std::string out;
  std::string chunk(1 << 20, '\0');
  for (const Piece& piece : pieces) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data.data()));
    z.avail_in = static_cast<uInt>(piece.data.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk.data());
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, piece.flush);
      out.append(chunk.data(), chunk.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// k literals from 144 up take 9 fixed-code bits each: after the 3-bit block
// header, k of them and the 7-bit end code, the next block header starts at
// bit (2 + k) mod 8, so k = 0 to 7 puts it at every bit alignment.
std::string NineBitLiterals(unsigned k) {
  std::string literals;
  for (unsigned i = 0; i < k; ++i) literals += static_cast<char>(0x90 + i * 7);
  return literals;
}

std::string Words(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char* words[] = {"ordonnance ", "patient ", "dossier ", "clinique\n", "Quorvane "};
  std::string data;
  while (data.size() < size) data += words[random() % 5];
  return data;
}

struct FlushRow {
  const char* name;
  int flush;
  int strategy;
};

void PrintTo(const FlushRow& row, std::ostream* os) {
  *os << row.name;
}

class InflateFlushedStream : public testing::TestWithParam<FlushRow> {};

// Streaming archivers flush: each flush ends with an empty stored block that
// begins wherever the bits before it stopped, with whole bytes of the next
// block already loaded in the bit buffer.
TEST_P(InflateFlushedStream, MatchesZlibAtEveryAlignment) {
  const FlushRow& row = GetParam();
  for (unsigned k = 0; k < 8; ++k) {
    const std::vector<Piece> pieces = {{NineBitLiterals(k), row.flush},
                                       {Words(3000, 1), row.flush},
                                       {NineBitLiterals(k) + "fin", row.flush},
                                       {Words(500, 2), Z_FINISH}};
    const std::string compressed = ZlibDeflatePieces(pieces, row.strategy);
    const std::string expected = ZlibInflate(compressed);
    ASSERT_EQ(expected,
              NineBitLiterals(k) + Words(3000, 1) + NineBitLiterals(k) + "fin" + Words(500, 2));
    // Random words repeat nowhere near 258 bytes long, so no match uses
    // length code 285, the one code that deflate64 reads differently.
    for (const bool deflate64 : {false, true}) {
      hv::InflateOptions options;
      options.deflate64 = deflate64;
      for (const std::size_t step : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
        EXPECT_EQ(Inflated(compressed, options, step), expected)
            << k << " literals before the flush, deflate64 " << deflate64 << ", reads of " << step;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inflater, InflateFlushedStream,
    testing::Values(FlushRow{"SyncFlushFixed", Z_SYNC_FLUSH, Z_FIXED},
                    FlushRow{"FullFlushFixed", Z_FULL_FLUSH, Z_FIXED},
                    FlushRow{"SyncFlushDynamic", Z_SYNC_FLUSH, Z_DEFAULT_STRATEGY},
                    FlushRow{"FullFlushDynamic", Z_FULL_FLUSH, Z_DEFAULT_STRATEGY}),
    [](const testing::TestParamInfo<FlushRow>& row) { return std::string(row.param.name); });

// Hand-built: a fixed block of k nine-bit literals, then a stored block of
// every small length at the alignment that k gives, then a last fixed block.
TEST(Inflater, StoredBlocksAtEveryBitAlignmentMatchZlib) {
  for (unsigned k = 0; k < 8; ++k) {
    for (const std::uint32_t length : {0u, 1u, 2u, 7u, 8u, 9u, 40u}) {
      BitWriter w;
      w.Bits(0, 1).Bits(1, 2);                                    // not final, fixed codes
      for (unsigned i = 0; i < k; ++i) w.Code(0x190 + i * 7, 9);  // literal 144 + 7i
      w.Code(0, 7);                                               // end of block
      w.Bits(0, 1).Bits(0, 2);                                    // not final, stored
      std::string stream = w.Bytes();                             // the rest of the byte is padding
      BitWriter lengths;
      lengths.Bits(length, 16).Bits(~length & 0xFFFF, 16);
      stream += lengths.Bytes();
      for (std::uint32_t i = 0; i < length; ++i) stream += static_cast<char>('a' + i % 26);
      stream += BitWriter().Bits(1, 1).Bits(1, 2).Code(0x30 + 'Z', 8).Code(0, 7).Bytes();
      const std::string expected = ZlibInflate(stream);
      ASSERT_EQ(expected.size(), k + length + 1);
      for (const bool deflate64 : {false, true}) {
        hv::InflateOptions options;
        options.deflate64 = deflate64;
        for (const std::size_t step : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
          EXPECT_EQ(Inflated(stream, options, step), expected)
              << k << " literals, stored length " << length << ", deflate64 " << deflate64
              << ", reads of " << step;
        }
      }
    }
  }
}

// Deflate64's own reach, hand-built in fixed-code blocks: matches of up to
// 65,538 bytes (length symbol 285 with 16 extra bits) and distances of up to
// 65,536, written out through the history ring and across its wrap, against
// a byte-by-byte copy.
struct Deflate64Step {
  std::size_t literals;  // pseudo-random literals first
  std::uint32_t length;  // then a match, if length is not 0
  std::uint32_t distance;
};

std::string FixedDeflate64(const std::vector<Deflate64Step>& steps, std::string* expected) {
  constexpr std::uint32_t kBase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                       17,   25,   33,   49,    65,    97,    129,   193,
                                       257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
  std::mt19937 random(11);
  BitWriter w;
  w.Bits(1, 1).Bits(1, 2);  // final, fixed codes
  for (const Deflate64Step& step : steps) {
    for (std::size_t i = 0; i < step.literals; ++i) {
      const auto byte = static_cast<std::uint8_t>(random());
      if (byte < 144)
        w.Code(0x30 + byte, 8);
      else
        w.Code(0x190 + byte - 144, 9);
      *expected += static_cast<char>(byte);
    }
    if (step.length == 0) continue;
    w.Code(0xC5, 8).Bits(step.length - 3, 16);  // symbol 285: 3 + 16 extra bits
    unsigned symbol = 31;
    while (kBase[symbol] > step.distance) --symbol;
    w.Code(symbol, 5).Bits(step.distance - kBase[symbol], symbol < 4 ? 0 : symbol / 2 - 1);
    for (std::uint32_t i = 0; i < step.length; ++i)
      *expected += (*expected)[expected->size() - step.distance];
  }
  return w.Code(0, 7).Bytes();  // end of block
}

TEST(Inflater, Deflate64LongMatchesAndFarDistancesAcrossTheHistory) {
  std::string expected;
  const std::string stream = FixedDeflate64({{70000, 65538, 65536},
                                             {1, 40000, 1},
                                             {3, 1000, 65536},
                                             {0, 300, 50000},
                                             {5000, 65538, 32769},
                                             {20, 65538, 3},
                                             {1, 258, 65536},
                                             {7, 0, 0}},
                                            &expected);
  hv::InflateOptions options;
  options.deflate64 = true;
  for (const std::size_t step : {std::size_t{1} << 20, std::size_t{7}})
    EXPECT_EQ(Inflated(stream, options, step), expected) << "reads of " << step;
}

TEST(Inflater, LeavesTheSourceRightAfterTheConsumedBytes) {
  const std::string compressed = zt::ZlibDeflate(Sample("text"), 6);
  hv::MemoryStream source;
  source.WriteBuffer(compressed.data(), compressed.size());
  source.WriteBuffer("PK\x03\x04 next member", 16);
  source.SetPosition(0);
  hv::MemoryStream output;
  hv::Inflate(source, output, {});
  EXPECT_EQ(source.Position(), static_cast<std::int64_t>(compressed.size()));
}

TEST(Inflater, ReportsFetchProgressRoundedAndCappedAt100) {
  const std::string compressed = zt::ZlibDeflate(Sample("random"), 6);  // about 100 KB: 7 fetches
  std::vector<int> seen;
  hv::InflateOptions options;
  options.compressed_size = compressed.size() / 2;  // fetches reach past the member's declared size
  options.progress = [&seen](std::uint8_t percent, bool&) { seen.push_back(percent); };
  Inflated(compressed, options);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), static_cast<int>((16384.0 * 100 / options.compressed_size) + 0.5));
  EXPECT_EQ(seen.back(), 100);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

TEST(Inflater, AnAbortStopsEarlyWithWhatWasProduced) {
  const std::string data = Sample("random");
  const std::string compressed = zt::ZlibDeflate(data, 6);
  hv::InflateOptions options;
  options.compressed_size = compressed.size();
  options.progress = [](std::uint8_t, bool& abort) { abort = true; };
  hv::MemoryStream source;
  source.WriteBuffer(compressed.data(), compressed.size());
  source.SetPosition(0);
  hv::MemoryStream output;
  const hv::InflateResult result = hv::Inflate(source, output, options);
  EXPECT_TRUE(result.aborted);
  EXPECT_LT(output.View().size(), data.size());
  EXPECT_EQ(std::string(output.View()), data.substr(0, output.View().size()));
}

TEST(Inflater, StopsAMemberThatGrowsPastItsDeclaredSize) {
  const std::string data(1 << 20, 'z');  // a 1 MiB member squeezed into about 1 KB
  hv::InflateOptions options;
  options.max_output = 1000;
  try {
    Inflated(zt::ZlibDeflate(data, 9), options);
    FAIL() << "no failure";
  } catch (const EArcInflateError& error) {
    EXPECT_EQ(std::string(error.what()),
              kPrefix + "decoded more data than the member's uncompressed size [DecodeData])");
  }
}

// Broken streams, each field written out.
BitWriter DynamicHeader(unsigned literal_codes, unsigned distance_codes) {
  BitWriter w;
  w.Bits(1, 1).Bits(2, 2);                                     // final, dynamic
  w.Bits(literal_codes - 257, 5).Bits(distance_codes - 1, 5);  // HLIT, HDIST
  return w;
}

std::string Padded(BitWriter w) {
  return w.Bits(0xFFFFFFFF, 32).Bits(0xFFFFFFFF, 32).Bytes();
}

// Enough input after the bad code for the word-at-a-time loop, which runs
// only while 32 bytes lie ahead: what it finds takes its own way out.
std::string PaddedForTheFastLoop(BitWriter w) {
  for (int i = 0; i < 16; ++i) w.Bits(0xFFFFFFFF, 32);
  return w.Bytes();
}

// A fixed block starting with five literals "a" (0x30 + 0x61 in 8 bits).
BitWriter FixedAfterLiterals() {
  BitWriter w;
  w.Bits(1, 1).Bits(1, 2);
  for (int i = 0; i < 5; ++i) w.Code(0x91, 8);
  return w;
}

// A dynamic block whose literal/length code is incomplete: "a" is 0, the end
// of block 10, "b" 110000000000 (12 bits: beyond the main table), and no code
// starts with 111 or is 110000000001. One distance code. The lengths come
// through a precode where 18 (a run of zeros) is 0, 1 is 10, 2 is 110 and 12
// is 111. Then five literals "a" and one "b".
BitWriter IncompleteCodeAfterLiterals() {
  BitWriter w;
  w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(18 - 4, 4);
  for (unsigned length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 3, 0, 2}) w.Bits(length, 3);
  w.Code(0, 1).Bits(97 - 11, 7);   // symbols 0-96 unused
  w.Code(2, 2);                    // "a": 1 bit
  w.Code(7, 3);                    // "b": 12 bits
  w.Code(0, 1).Bits(138 - 11, 7);  // 99-236 unused
  w.Code(0, 1).Bits(19 - 11, 7);   // 237-255 unused
  w.Code(6, 3);                    // end of block: 2 bits
  w.Code(2, 2);                    // distance 0: 1 bit
  for (int i = 0; i < 5; ++i) w.Code(0, 1);
  w.Code(0xC00, 12);
  return w;
}

struct Broken {
  std::string name;
  std::string stream;
  bool deflate64;
  const char* cause;
};

void PrintTo(const Broken& row, std::ostream* os) {
  *os << row.name;
}

std::vector<Broken> BrokenStreams() {
  std::vector<Broken> rows;
  rows.push_back({"BlockType3", Padded(BitWriter().Bits(1, 1).Bits(3, 2)), false,
                  "starting new block, but invalid block type [Inflate]"});
  rows.push_back(
      {"StoredLengthNotComplement",
       BitWriter().Bits(1, 1).Bits(0, 2).Bits(0, 5).Bits(1, 16).Bits(0, 16).Bytes() + "x", false,
       "invalid stored block (length and NOT length do not match) [InflateStoredBlock]"});
  rows.push_back(
      {"287LiteralCodes", Padded(DynamicHeader(288, 1)), false,
       "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]"});
  rows.push_back(
      {"31DistanceCodes", Padded(DynamicHeader(257, 31)), false,
       "count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]"});
  // Code-length code: only symbol 0 has a code ("0"); the bit 1 names none.
  rows.push_back(
      {"PrecodeSymbolUndefined",
       Padded(
           DynamicHeader(257, 1).Bits(0, 4).Bits(0, 3).Bits(0, 3).Bits(0, 3).Bits(1, 3).Code(1, 1)),
       false, "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}"});
  // Symbols 0 ("0") and 16 ("1"): a repeat with nothing before it.
  rows.push_back(
      {"RepeatAsFirstLength",
       Padded(
           DynamicHeader(257, 1).Bits(0, 4).Bits(1, 3).Bits(0, 3).Bits(0, 3).Bits(1, 3).Code(1, 1)),
       false, "decoded a code length out of range {ReadLitDistCodeLengths}"});
  // Fixed codes 280-287 are 11000000 to 11000111: 286 names no length.
  rows.push_back({"FixedLengthSymbol286", Padded(BitWriter().Bits(1, 1).Bits(1, 2).Code(0xC6, 8)),
                  false, "decoded an invalid length symbol: greater than 285 [DecodeData]"});
  // Literal "a" (0x30 + 0x61 in 8 bits), length 3 (symbol 257 = 0000001),
  // distance symbol 30 (11110): only deflate64 knows it.
  rows.push_back({"FixedDistanceSymbol30",
                  Padded(BitWriter().Bits(1, 1).Bits(1, 2).Code(0x91, 8).Code(1, 7).Code(30, 5)),
                  false, "decoded an invalid distance symbol: greater than 29 [DecodeData]"});
  rows.push_back({"Deflate64DistanceBeforeTheStart",
                  Padded(BitWriter().Bits(1, 1).Bits(1, 2).Code(0x91, 8).Code(1, 7).Code(30, 5)),
                  true, "decoded a distance beyond the start of the output [DecodeData]"});
  // The same three after literals, with input enough for the fast loop.
  rows.push_back({"FixedLengthSymbol286AfterLiterals",
                  PaddedForTheFastLoop(FixedAfterLiterals().Code(0xC6, 8)), false,
                  "decoded an invalid length symbol: greater than 285 [DecodeData]"});
  rows.push_back({"FixedDistanceSymbol30AfterLiterals",
                  PaddedForTheFastLoop(FixedAfterLiterals().Code(1, 7).Code(30, 5)), false,
                  "decoded an invalid distance symbol: greater than 29 [DecodeData]"});
  rows.push_back({"Deflate64DistanceBeforeTheStartAfterLiterals",
                  PaddedForTheFastLoop(FixedAfterLiterals().Code(1, 7).Code(30, 5)), true,
                  "decoded a distance beyond the start of the output [DecodeData]"});
  // Codes an incomplete code leaves unused, in the main table and in a
  // subtable, symbol by symbol and in the fast loop.
  for (const bool fast : {false, true}) {
    const auto pad = fast ? PaddedForTheFastLoop : Padded;
    const std::string way = fast ? "InTheFastLoop" : "";
    rows.push_back({"IncompleteCodeUnusedMainSlot" + way,
                    pad(IncompleteCodeAfterLiterals().Code(7, 3)), false,
                    "decoded an invalid length symbol: greater than 285 [DecodeData]"});
    rows.push_back({"IncompleteCodeUnusedSubtableSlot" + way,
                    pad(IncompleteCodeAfterLiterals().Code(0xC01, 12)), false,
                    "decoded an invalid length symbol: greater than 285 [DecodeData]"});
  }
  rows.push_back({"Deflate64Allows31DistanceCodes", DynamicHeader(257, 31).Bytes(), true,
                  "no more compressed data in stream [TArcInBitStream.ReadBits]"});
  rows.push_back(
      {"EmptyInput", "", false, "no more compressed data in stream [TArcInBitStream.ReadBit]"});
  rows.push_back({"EndsInDynamicHeader", BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bytes(),
                  false, "no more compressed data in stream [TArcInBitStream.ReadBits]"});
  rows.push_back({"EndsBeforeFirstCode", BitWriter().Bits(1, 1).Bits(1, 2).Bytes(), false,
                  "no more compressed data in stream [TArcInBitStream.DiscardBits]"});
  rows.push_back(
      {"EndsInsideStoredData",
       BitWriter().Bits(1, 1).Bits(0, 2).Bits(0, 5).Bits(10, 16).Bits(0xFFF5, 16).Bytes() + "abc",
       false, "no more compressed data in stream [TArcInBitStream.ReadBuffer]"});
  return rows;
}

TEST(Inflater, AnIncompleteCodeDecodesTheCodesItHas) {
  for (const auto pad : {Padded, PaddedForTheFastLoop})
    EXPECT_EQ(Inflated(pad(IncompleteCodeAfterLiterals().Code(2, 2))), "aaaaab");
}

class InflateBroken : public testing::TestWithParam<Broken> {};

TEST_P(InflateBroken, FailsWithItsCause) {
  const Broken& row = GetParam();
  hv::InflateOptions options;
  options.deflate64 = row.deflate64;
  try {
    Inflated(row.stream, options);
    FAIL() << "no failure";
  } catch (const EArcInflateError& error) {
    EXPECT_EQ(std::string(error.what()), kPrefix + row.cause + ")");
  }
}

INSTANTIATE_TEST_SUITE_P(Inflater, InflateBroken, testing::ValuesIn(BrokenStreams()),
                         [](const testing::TestParamInfo<Broken>& row) {
                           return std::string(row.param.name);
                         });

TEST(Inflater, TruncatedRealStreamAlwaysEndsInAnInflateError) {
  const std::string compressed = zt::ZlibDeflate(Sample("text"), 9);
  for (const std::size_t cut :
       {std::size_t{1}, std::size_t{2}, compressed.size() / 3, compressed.size() - 1}) {
    EXPECT_THROW(Inflated(compressed.substr(0, cut)), EArcInflateError) << "cut at " << cut;
  }
}

}  // namespace
