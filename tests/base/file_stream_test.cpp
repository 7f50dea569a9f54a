/*
 * Tests FileStream on real files in a scratch folder. It covers writing, shrinking, reopening and
 * reading to the end, replacing content on create, and errors that name the file. Outside Windows
 * it also checks that a flush the system refuses throws.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "base/stream_errors.h"
#include "tests/support/scratch_folder.h"

namespace hv {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  // Every path in these tests lies inside the fixture's scratch folder.
  std::string PathOf(const char* name) const { return folder_.File(name); }

  testing::ScratchFolder folder_{"hv_file_stream"};
};

TEST_F(FileStreamTest, CreateWriteReopenRead) {
  const auto path = PathOf("data.bin");
  {
    FileStream file(path, FileStream::Mode::kCreate);
    file.WriteBuffer("0123456789", 10);
    EXPECT_EQ(file.Size(), 10);
    file.SetSize(4);
    // Shrinking from 10 to 4 bytes pulls the position back from 10 to the new end.
    EXPECT_EQ(file.Position(), 4);
  }
  FileStream file(path, FileStream::Mode::kOpenRead);
  char text[8] = {};
  // Read returns how many bytes came, 4 of the 8 asked, and 0 at the end instead of throwing.
  EXPECT_EQ(file.Read(text, sizeof text), 4u);
  EXPECT_EQ(std::string(text, 4), "0123");
  EXPECT_EQ(file.Read(text, sizeof text), 0u);
}

TEST_F(FileStreamTest, CreateReplacesTheWholeFile) {
  const auto path = PathOf("replaced.txt");
  { FileStream(path, FileStream::Mode::kCreate).WriteBuffer("a long first content", 20); }
  { FileStream(path, FileStream::Mode::kCreate).WriteBuffer("short", 5); }
  // A size of 5, not 20, shows that kCreate empties the file rather than writing over its start.
  EXPECT_EQ(std::filesystem::file_size(path), 5u);
}

TEST_F(FileStreamTest, FailuresNameTheFile) {
  const auto missing = PathOf("missing.txt");
  try {
    FileStream file(missing, FileStream::Mode::kOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // The message must contain the full path of the missing file.
    EXPECT_NE(e.Message().find(missing), std::string::npos) << e.Message();
  }
  // A missing folder makes creation fail with EFCreateError, not EFOpenError.
  EXPECT_THROW(FileStream(PathOf("no/such/folder/x"), FileStream::Mode::kCreate), EFCreateError);
}

#if !defined(_WIN32)
// A flush that the system refuses is a failure: what follows a flush (a
// rename over a user's file) counts on the content being on the disk. A pipe
// cannot be flushed to a disk.
TEST_F(FileStreamTest, AFlushTheSystemRefusesIsAWriteError) {
  const auto pipe = PathOf("pipe");
  // mkfifo makes a named pipe, a file that the system cannot flush to a disk.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  FileStream file(pipe, FileStream::Mode::kOpenReadWrite);
  EXPECT_THROW(file.Flush(), EWriteError);
}
#endif

}  // namespace
}  // namespace hv
