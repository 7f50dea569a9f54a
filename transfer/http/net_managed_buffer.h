#pragma once
// The input buffer of a connection: bytes received and not yet consumed.
// Taking bytes from the front only moves a read offset; the remainder moves
// to the start of the memory only when a receive needs the room, so neither
// a line nor a block taken from a large receive moves what follows it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

class TNetManagedBuffer {
 public:
  // Told about every removal from the front (not about Clear).
  std::function<void(std::size_t count)> OnRemove;

  std::size_t Size() const noexcept { return end_ - begin_; }
  std::string_view View() const noexcept { return {storage_.get() + begin_, Size()}; }

  // Room for count more bytes at the end; CommitAppend says how many of them
  // were filled.
  char* PrepareAppend(std::size_t count);
  void CommitAppend(std::size_t count) noexcept { end_ += count; }

  // Removes count bytes from the front, reporting them.
  void Remove(std::size_t count);
  // Empties the buffer in one piece, without a report.
  void Clear() noexcept { begin_ = end_ = 0; }

 private:
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};
