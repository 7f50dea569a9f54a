/*
 * Tests how MemoryStream handles position, size and memory. Writes extend it, writing in the
 * middle keeps its size, gaps and growth are zero-filled, and Reserve and Clear control the
 * buffer. It also checks that seeking before the start fails and that CopyFrom reads from the
 * other stream's position.
 */
#include "base/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "base/stream_errors.h"

namespace hv {
namespace {

// Copies the stream's bytes into a string so they can be compared with EXPECT_EQ.
std::string Content(const MemoryStream& s) {
  return std::string(s.View());
}

TEST(MemoryStreamTest, WritesGrowAndReadsFollowThePosition) {
  MemoryStream s;
  s.WriteBuffer("hello", 5);
  s.WriteBuffer(" world", 6);
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);
  s.SetPosition(6);
  char word[5];
  s.ReadBuffer(word, 5);
  EXPECT_EQ(std::string(word, 5), "world");
  // Read reports 0 bytes at the end, while ReadBuffer demands the full count and throws.
  EXPECT_EQ(s.Read(word, 5), 0u);  // at the end
  EXPECT_THROW(s.ReadBuffer(word, 1), EReadError);
}

TEST(MemoryStreamTest, OverwriteInTheMiddleKeepsTheSize) {
  MemoryStream s;
  s.WriteBuffer("abcdef", 6);
  s.SetPosition(2);
  s.WriteBuffer("XY", 2);
  EXPECT_EQ(Content(s), "abXYef");
}

TEST(MemoryStreamTest, WritingPastTheEndZeroFillsTheGap) {
  MemoryStream s;
  s.WriteBuffer("ab", 2);
  // The position becomes 2 + 3 = 5, so the write lands at 5 and bytes 2 to 4 must be zeros.
  s.Seek(3, Stream::Origin::kEnd);
  s.WriteBuffer("c", 1);
  EXPECT_EQ(Content(s), std::string("ab\0\0\0c", 6));
}

TEST(MemoryStreamTest, SetSizeGrowsWithZerosAndTruncates) {
  MemoryStream s;
  s.WriteBuffer("abcdef", 6);
  s.SetSize(3);
  EXPECT_EQ(Content(s), "abc");
  // Cutting below the position moves it from 6 to the new end, 3.
  EXPECT_EQ(s.Position(), 3);  // moved back to the new end
  s.SetPosition(1);
  // 1 << 20 is 1048576 bytes, more than the current buffer can hold.
  s.SetSize(1 << 20);  // beyond the capacity: fresh memory
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(Content(s).substr(0, 4), std::string("abc\0", 4));
  EXPECT_EQ(s.View().find_first_not_of('\0', 3), std::string::npos);
  s.SetSize(0);
  // Shrinking to 0 and growing again inside the same buffer must show zeros, not the old "abc".
  s.SetSize(5);  // within the capacity: old bytes must not reappear
  EXPECT_EQ(Content(s), std::string(5, '\0'));
}

TEST(MemoryStreamTest, ReserveTakesMemoryOnceWithoutChangingTheSize) {
  MemoryStream s;
  s.Reserve(1000);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_GE(s.Capacity(), 1000u);
  const unsigned char* memory = s.Data();
  for (int i = 0; i < 100; ++i) s.WriteBuffer("0123456789", 10);
  // An unchanged Data pointer after 100 writes of 10 bytes proves the 1000 reserved bytes were
  // enough and nothing was reallocated.
  EXPECT_EQ(s.Data(), memory);  // filled in place, never moved
  EXPECT_EQ(s.Size(), 1000);
}

TEST(MemoryStreamTest, SeekBeforeTheStartFails) {
  MemoryStream s;
  EXPECT_THROW(s.Seek(-1, Stream::Origin::kBegin), EStreamError);
}

TEST(MemoryStreamTest, CopyFromWholeSourceAndPart) {
  MemoryStream source;
  std::string data(200000, 'x');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  source.WriteBuffer(data.data(), data.size());
  MemoryStream whole;
  // A count of 0 copies the whole source even though its position is at the end.
  EXPECT_EQ(whole.CopyFrom(source, 0), 200000);
  EXPECT_EQ(Content(whole), data);
  source.SetPosition(10);
  MemoryStream part;
  // A nonzero count copies from the source's current position, so bytes 10 to 14.
  part.CopyFrom(source, 5);
  EXPECT_EQ(Content(part), data.substr(10, 5));
  // Asking for more than remains throws EReadError.
  EXPECT_THROW(part.CopyFrom(source, 1000000), EReadError);
}

TEST(MemoryStreamTest, ClearGivesTheMemoryBack) {
  MemoryStream s;
  s.WriteBuffer("abc", 3);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  // Clear frees the buffer, rather than only emptying it.
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_EQ(s.Data(), nullptr);
}

}  // namespace
}  // namespace hv
