/*
 * Decodes the three legacy ZIP methods from a byte-budgeted source into an output stream and
 * returns the CRC-32 of the bytes written. DecodeLegacy puts a LegacyBitReader over the budget and
 * a LegacyOutput ring around the output, then hands both to Unshrink, Unreduce or Explode
 * according to the method number. Each decoder pulls LSB-first bits from the reader and stops
 * without error when the reader says the budget is spent or the output says the expected size is
 * reached. The output ring is also the history that back-references copy from, and its flushes
 * drive the CRC, the writes and the progress callback.
 */
#include "transfer/zip/legacy_decoders.h"

#include <array>
#include <memory>
#include <vector>

#include "base/crc32.h"
#include "transfer/zip/arc_exceptions.h"
#include "transfer/zip/arc_percent.h"
#include "transfer/zip/huffman_table.h"
#include "transfer/zip/shrink_table.h"

namespace hv {
namespace {

constexpr std::size_t kInputBlock = 4096;
// Must stay a power of two, because ring positions are taken with the mask kOutputBlock - 1.
constexpr std::size_t kOutputBlock = 32768;

// LSB-first bits from at most the input budget. Bits() answers false once the
// budget cannot supply the bits asked for: the stop rule of these methods.
class LegacyBitReader {
 public:
  // The budget caps the total bytes read from source, so reading stops at the end of the member's
  // compressed data.
  LegacyBitReader(Stream& source, std::uint64_t budget) : source_(source), budget_(budget) {}

  bool Bits(unsigned count, std::uint32_t* value) {
    if (!Ensure(count)) return false;
    *value = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t{1} << count) - 1));
    Drop(count);
    return true;
  }
  bool Ensure(unsigned count) {
    while (bitsleft_ < count) {
      // Fetch is called only when the current block is used up; when it returns false, the bits
      // already buffered stay available.
      if (next_ == end_ && !Fetch()) return false;
      bitbuf_ |= std::uint64_t{*next_++} << bitsleft_;
      bitsleft_ += 8;
    }
    return true;
  }
  // Fills as far as the budget allows, for table lookups near the end.
  void FillUpTo(unsigned count) { Ensure(count); }
  std::uint64_t Peek() const { return bitbuf_; }
  unsigned Available() const { return bitsleft_; }
  void Drop(unsigned count) {
    bitbuf_ >>= count;
    bitsleft_ -= count;
  }

 private:
  bool Fetch() {
    // A spent budget is the normal end of the data, so it gives false and not an exception.
    if (budget_ == 0) return false;
    const std::size_t want =
        budget_ < kInputBlock ? static_cast<std::size_t>(budget_) : kInputBlock;
    const std::size_t got = source_.Read(buffer_.data(), want);
    // The source yielding nothing while budget remains means truncated data.
    if (got == 0) throw EArcReadError();
    budget_ -= got;
    next_ = buffer_.data();
    end_ = buffer_.data() + got;
    return true;
  }

  Stream& source_;
  std::uint64_t budget_;
  std::array<std::uint8_t, kInputBlock> buffer_{};
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bitbuf_ = 0;
  unsigned bitsleft_ = 0;
};

// The output: a 32 KiB ring that is also the history these methods copy from
// (their distances reach at most 8 KiB back), written out whenever it fills
// and when the expected size is reached.
class LegacyOutput {
 public:
  LegacyOutput(Stream& output, const LegacyOptions& options) : output_(output), options_(options) {}

  // Put and Copy both stop here, so decoding ends at uncompressed_size bytes even when input bits
  // remain; with a size of 0 the main decoding loops never run.
  bool Full() const { return count_ >= options_.uncompressed_size; }
  void Put(std::uint8_t byte) {
    ring_[count_ & (kOutputBlock - 1)] = byte;
    ++count_;
    // Flushing only at whole 32 KiB blocks keeps flushed_ a multiple of kOutputBlock until the
    // last flush, so the unflushed bytes always start at ring_[0].
    if (count_ - flushed_ == kOutputBlock || Full()) Flush();
  }
  // Copies from distance bytes back; positions before the output's start
  // give zeros. Stops at the expected size.
  void Copy(std::uint32_t distance, std::uint32_t length) {
    // Copying byte by byte lets length exceed distance: distance 1 and length 4 repeat the last
    // byte four times.
    for (; length > 0 && !Full(); --length)
      Put(distance <= count_ ? ring_[(count_ - distance) & (kOutputBlock - 1)] : std::uint8_t{0});
  }
  std::uint32_t Finish() {
    Flush();
    return crc_.Value();
  }

 private:
  void Flush() {
    // Relies on the block-aligned flushes noted in Put, so pending bytes are ring_[0..pending).
    const auto pending = static_cast<std::size_t>(count_ - flushed_);
    if (pending == 0) return;
    crc_.Update(ring_.data(), pending);
    output_.WriteBuffer(ring_.data(), pending);
    flushed_ = count_;
    const std::uint8_t percent = ArcPercent(static_cast<std::int64_t>(count_),
                                            static_cast<std::int64_t>(options_.uncompressed_size));
    // The callback runs only when the percentage changes; an abort throws only after this flush's
    // bytes have been written and counted in the CRC.
    if (options_.progress && percent != last_percent_) {
      last_percent_ = percent;
      bool abort = false;
      options_.progress(percent, abort);
      if (abort) throw EArcUserAbort();
    }
  }

  Stream& output_;
  const LegacyOptions& options_;
  std::array<std::uint8_t, kOutputBlock> ring_{};
  std::uint64_t count_ = 0;
  std::uint64_t flushed_ = 0;
  // Starts at -1 so the first flush always reports.
  int last_percent_ = -1;
  Crc32 crc_;
};

// Shrink: LZW with 9- to 13-bit codes; code 256 then 1 widens the codes, then
// 2 frees every code that is no other code's prefix. New codes take the
// lowest free slot.
void Unshrink(LegacyBitReader& in, LegacyOutput& out) {
  constexpr unsigned kMaxCodeSize = 13;
  static_assert(ShrinkTable::kSize == 1u << kMaxCodeSize);
  auto table = std::make_unique<ShrinkTable>();
  std::vector<std::uint8_t> stack(ShrinkTable::kSize);
  unsigned code_size = 9;
  // kNoCode marks that no code has been decoded yet, so there is no prefix to extend.
  int previous = ShrinkTable::kNoCode;
  std::uint8_t previous_first = 0;

  std::uint32_t code = 0;
  while (!out.Full() && in.Bits(code_size, &code)) {
    if (code == ShrinkTable::kControlCode) {
      std::uint32_t sub = 0;
      if (!in.Bits(code_size, &sub)) break;
      // Widening past 13 bits, or any other subcode, counts as corrupt data.
      if (sub == 1 && code_size < kMaxCodeSize)
        ++code_size;
      else if (sub == 2)
        table->PartialClear();
      else
        throw EArcReadError();
      continue;
    }
    int effective = static_cast<int>(code);
    bool added_unfinished = false;
    // A code not yet in the table is valid only as the entry this step is about to create: the
    // previous string plus its own first byte.
    if (!table->IsUsed(code)) {
      // The code being defined by this very step (the KwKwK case).
      if (previous < 0) throw EArcReadError();
      // Decoding then follows the slot Add returned rather than the code that was read.
      effective = table->Add(previous, previous_first);
      if (effective < 0) throw EArcReadError();
      added_unfinished = true;
    }
    // The chain is walked from the last byte to the first, so the stack is filled from its end and
    // stack[top] ends up as the string's first byte.
    std::size_t top = stack.size();
    for (int entry = effective; entry >= 0;
         entry = entry < 256 ? ShrinkTable::kNoCode : table->Parent(static_cast<unsigned>(entry))) {
      if (top == 0) throw EArcReadError();  // a prefix chain that loops
      stack[--top] = table->Byte(static_cast<unsigned>(entry));
    }
    // The usual LZW step: the previous string plus the first byte of this one becomes a new code;
    // it is skipped when the KwKwK branch already added it.
    if (previous >= 0 && !added_unfinished) table->Add(previous, stack[top]);
    previous = effective;
    previous_first = stack[top];
    for (; top < stack.size() && !out.Full(); ++top) out.Put(stack[top]);
  }
}

// Reduce: follower sets pick the likely next byte; byte 144 starts a
// length/distance pair whose split depends on the factor.
void Unreduce(LegacyBitReader& in, LegacyOutput& out, unsigned factor) {
  constexpr std::uint8_t kDle = 144;
  std::array<std::array<std::uint8_t, 64>, 256> followers{};
  std::array<std::uint8_t, 256> follower_count{};
  std::uint32_t value = 0;
  // Follower sets come for bytes 255 down to 0, each a 6-bit count followed by that many 8-bit
  // bytes; a count of at most 63 fits the 64-byte rows.
  for (int j = 255; j >= 0; --j) {
    if (!in.Bits(6, &value)) return;
    follower_count[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(value);
    for (std::uint32_t i = 0; i < follower_count[static_cast<std::size_t>(j)]; ++i) {
      if (!in.Bits(8, &value)) return;
      followers[static_cast<std::size_t>(j)][i] = static_cast<std::uint8_t>(value);
    }
  }
  // The fewest bits that can index count entries, but at least one: a count of 1 gives 1, 5 gives
  // 3, 8 gives 3.
  auto index_bits = [](unsigned count) {
    unsigned bits = 1;
    while ((1u << bits) < count) ++bits;
    return bits;
  };
  // Method 2 to 5 give factor 1 to 4, so the length field is 0x7F, 0x3F, 0x1F or 0x0F of the byte
  // after the marker.
  const std::uint32_t length_mask = 0xFFu >> factor;
  std::uint8_t last = 0;
  int state = 0;
  std::uint32_t v = 0;
  std::uint32_t length = 0;
  while (!out.Full()) {
    std::uint32_t c = 0;
    // A byte with no followers is always followed by a plain 8-bit byte; otherwise a flag bit of 1
    // means a plain byte and 0 means an index into the follower set.
    if (follower_count[last] == 0) {
      if (!in.Bits(8, &c)) return;
    } else {
      std::uint32_t literal = 0;
      if (!in.Bits(1, &literal)) return;
      if (literal != 0) {
        if (!in.Bits(8, &c)) return;
      } else {
        std::uint32_t index = 0;
        if (!in.Bits(index_bits(follower_count[last]), &index)) return;
        c = followers[last][index & 63];
      }
    }
    // The context is the previous decoded byte, marker and pair bytes included.
    last = static_cast<std::uint8_t>(c);
    switch (state) {
      case 0:
        if (c != kDle)
          out.Put(static_cast<std::uint8_t>(c));
        else
          state = 1;
        break;
      case 1:
        // A zero after the marker stands for a literal 144.
        if (c == 0) {
          out.Put(kDle);
          state = 0;
        } else {
          v = c;
          length = v & length_mask;
          // A saturated length field takes the next byte as an extra length; otherwise the next
          // byte is already the low distance byte.
          state = length == length_mask ? 2 : 3;
        }
        break;
      case 2:
        length += c;
        state = 3;
        break;
      default:
        // Factor 2, v 0xC5 and c 0x10: length 0xC5 & 0x3F = 5, distance (3 << 8) + 0x10 + 1 = 785,
        // copying 8 bytes.
        out.Copy(((v >> (8 - factor)) << 8) + c + 1, length + 3);
        state = 0;
        break;
    }
  }
}

// Implode's Shannon-Fano trees are the bitwise complements of the canonical
// Huffman codes of the same lengths, so one table builder serves both and
// lookups here use the inverted bits.
class ShannonFanoTree {
 public:
  ShannonFanoTree(unsigned table_bits, std::size_t capacity)
      : table_bits_(table_bits), table_(capacity) {}

  // One byte gives the number of packed bytes minus one; each packed byte holds a run count minus
  // one in its high nibble and a code length minus one in its low nibble, so 0x23 gives three
  // symbols of length 4.
  void Read(LegacyBitReader& in, unsigned symbols) {
    std::array<std::uint8_t, 256> lengths{};
    std::uint32_t bytes = 0;
    if (!in.Bits(8, &bytes)) throw EArcReadError();
    unsigned next = 0;
    for (std::uint32_t i = 0; i <= bytes; ++i) {
      std::uint32_t packed = 0;
      if (!in.Bits(8, &packed)) throw EArcReadError();
      const unsigned count = (packed >> 4) + 1;
      if (next + count > symbols) throw EArcReadError();
      for (unsigned k = 0; k < count; ++k)
        lengths[next++] = static_cast<std::uint8_t>((packed & 15) + 1);
    }
    // The runs must cover exactly the expected symbol count.
    if (next != symbols) throw EArcReadError();
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t s = 0; s < symbols; ++s) entries[s] = huffman::Entry(s, 0, 0);
    if (huffman::BuildTable(table_.data(), table_.size(), table_bits_, lengths.data(), symbols,
                            entries.data(),
                            huffman::Entry(0, 0, huffman::kInvalid)) != huffman::BuildResult::kOk)
      throw EArcReadError();
  }

  // False when the budget ends inside the code.
  bool Decode(LegacyBitReader& in, std::uint32_t* symbol) const {
    // Near the end of the budget fewer bits than a full code may be buffered; the checks below
    // handle that.
    in.FillUpTo(huffman::kMaxCodeLength);
    unsigned bits = 0;
    const std::uint32_t entry = huffman::Decode(table_.data(), table_bits_, ~in.Peek(), &bits);
    // A code running past the buffered bits, or no match while a full code's worth of bits was not
    // available, means the budget ended inside the code, which stops decoding rather than failing.
    if (bits > in.Available() ||
        ((entry & huffman::kInvalid) != 0 && in.Available() < huffman::kMaxCodeLength))
      return false;
    if ((entry & huffman::kInvalid) != 0) throw EArcReadError();
    in.Drop(bits);
    *symbol = huffman::EntryValue(entry);
    return true;
  }

 private:
  unsigned table_bits_;
  std::vector<std::uint32_t> table_;
};

void Explode(LegacyBitReader& in, LegacyOutput& out, std::uint16_t flags) {
  // Flag bit 1 selects an 8 KiB dictionary with 7 raw low distance bits instead of 6; flag bit 2
  // adds a literal tree and raises the minimum match from 2 to 3.
  const bool big_dictionary = (flags & 2) != 0;
  const bool literal_tree = (flags & 4) != 0;
  const unsigned low_distance_bits = big_dictionary ? 7 : 6;
  const unsigned min_match = literal_tree ? 3 : 2;
  ShannonFanoTree literals(10, 4096);
  ShannonFanoTree lengths(8, 1024);
  ShannonFanoTree distances(8, 1024);
  // The trees are stored in this order: literals when present, then lengths, then distances.
  if (literal_tree) literals.Read(in, 256);
  lengths.Read(in, 64);
  distances.Read(in, 64);
  std::uint32_t value = 0;
  while (!out.Full()) {
    if (!in.Bits(1, &value)) return;
    if (value != 0) {
      if (literal_tree ? !literals.Decode(in, &value) : !in.Bits(8, &value)) return;
      out.Put(static_cast<std::uint8_t>(value));
      continue;
    }
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t length = 0;
    // A match reads the raw low distance bits, then the distance tree's high bits, then the length
    // symbol.
    if (!in.Bits(low_distance_bits, &low) || !distances.Decode(in, &high) ||
        !lengths.Decode(in, &length))
      return;
    // Length symbol 63 takes one more byte as extra length.
    if (length == 63) {
      if (!in.Bits(8, &value)) return;
      length += value;
    }
    // 8 KiB dictionary, low 5, high 2: distance ((2 << 7) | 5) + 1 = 262; length symbol 10 with a
    // literal tree copies 13 bytes.
    out.Copy(((high << low_distance_bits) | low) + 1, length + min_match);
  }
}

}  // namespace

std::uint32_t DecodeLegacy(Stream& source, Stream& output, const LegacyOptions& options) {
  if (options.method < 1 || options.method > 6) throw EArcZipInvalidMethod();
  // Both objects hold large fixed arrays and are allocated on the heap rather than the stack.
  auto in = std::make_unique<LegacyBitReader>(source, options.input_budget);
  auto out = std::make_unique<LegacyOutput>(output, options);
  if (options.method == 1)
    Unshrink(*in, *out);
  else if (options.method == 6)
    Explode(*in, *out, options.flags);
  else
    Unreduce(*in, *out, options.method - 1);
  // Writes whatever is still in the ring and returns the CRC of every byte written.
  return out->Finish();
}

}  // namespace hv
