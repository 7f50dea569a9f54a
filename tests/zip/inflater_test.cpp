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

// Hands out at most `step` bytes per read, so every refill path runs.
class TrickleStream final : public hv::ReadOnlyStream {
 public:
  TrickleStream(const std::string& data, std::size_t step) : step_(step) {
    inner_.WriteBuffer(data.data(), data.size());
    inner_.SetPosition(0);
  }
  std::size_t Read(void* buffer, std::size_t count) override {
    return inner_.Read(buffer, std::min(count, step_));
  }
  std::int64_t Seek(std::int64_t offset, Origin origin) override {
    return inner_.Seek(offset, origin);
  }
  std::int64_t Size() const override { return inner_.Size(); }

 private:
  hv::MemoryStream inner_;
  std::size_t step_;
};

std::string Inflated(const std::string& compressed, hv::InflateOptions options = {},
                     std::size_t step = 1 << 20) {
  TrickleStream source(compressed, step);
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

struct Broken {
  const char* name;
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
