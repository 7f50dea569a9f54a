#include "tools/cldata/dwarf_lines.h"

#include <algorithm>

#include "base/path_text.h"

namespace cldata {
namespace {

// DW_FORM values that describe the entries of a version 5 header.
constexpr std::uint64_t kFormBlock = 0x09;
constexpr std::uint64_t kFormData1 = 0x0b;
constexpr std::uint64_t kFormData2 = 0x05;
constexpr std::uint64_t kFormData4 = 0x06;
constexpr std::uint64_t kFormData8 = 0x07;
constexpr std::uint64_t kFormData16 = 0x1e;
constexpr std::uint64_t kFormString = 0x08;
constexpr std::uint64_t kFormStrp = 0x0e;
constexpr std::uint64_t kFormUdata = 0x0f;
constexpr std::uint64_t kFormLineStrp = 0x1f;
// DW_LNCT_path: the only entry content kept; a unit is named by its file's
// name, so the directory entries are read past.
constexpr std::uint64_t kContentPath = 1;

class Cursor {
 public:
  explicit Cursor(std::string_view data) : data_(data) {}

  bool AtEnd() const { return data_.empty(); }
  std::string_view Take(std::uint64_t count) {
    if (count > data_.size()) throw EDwarfFormat("A line table is cut short.");
    const std::string_view taken = data_.substr(0, static_cast<std::size_t>(count));
    data_.remove_prefix(static_cast<std::size_t>(count));
    return taken;
  }
  std::uint64_t Fixed(int bytes) {
    const std::string_view raw = Take(static_cast<std::uint64_t>(bytes));
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(raw[static_cast<std::size_t>(i)])}
               << (8 * i);
    return value;
  }
  std::uint64_t Unsigned() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<std::uint8_t>(Fixed(1));
      if (shift < 64) value |= std::uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }
  std::int64_t Signed() {
    std::int64_t value = 0;
    int shift = 0;
    std::uint8_t byte = 0;
    do {
      byte = static_cast<std::uint8_t>(Fixed(1));
      if (shift < 64) value |= static_cast<std::int64_t>(std::uint64_t{byte & 0x7Fu} << shift);
      shift += 7;
    } while ((byte & 0x80) != 0);
    if (shift < 64 && (byte & 0x40) != 0) value |= -(std::int64_t{1} << shift);
    return value;
  }
  std::string String() {
    const std::size_t end = data_.find('\0');
    if (end == std::string_view::npos) throw EDwarfFormat("A name in a line table has no end.");
    std::string text(data_.substr(0, end));
    data_.remove_prefix(end + 1);
    return text;
  }

 private:
  std::string_view data_;
};

std::string StringAt(std::string_view section, std::uint64_t offset) {
  if (offset >= section.size()) throw EDwarfFormat("A name lies outside its string section.");
  const std::string_view rest = section.substr(static_cast<std::size_t>(offset));
  return std::string(rest.substr(0, rest.find('\0')));
}

struct EntryFormat {
  std::uint64_t Content;
  std::uint64_t Form;
};

// A version 5 directory or file entry: only the path matters here.
std::string ReadEntry(Cursor& in, const std::vector<EntryFormat>& formats,
                      const DwarfSections& sections, int offset_size) {
  std::string path;
  for (const EntryFormat& format : formats) {
    std::string text;
    switch (format.Form) {
      case kFormString: text = in.String(); break;
      case kFormLineStrp: text = StringAt(sections.LineStr, in.Fixed(offset_size)); break;
      case kFormStrp: text = StringAt(sections.Str, in.Fixed(offset_size)); break;
      case kFormUdata: in.Unsigned(); break;
      case kFormData1: in.Fixed(1); break;
      case kFormData2: in.Fixed(2); break;
      case kFormData4: in.Fixed(4); break;
      case kFormData8: in.Fixed(8); break;
      case kFormData16: in.Take(16); break;
      case kFormBlock: in.Take(in.Unsigned()); break;
      default: throw EDwarfFormat("A line table uses an entry form this tool does not read.");
    }
    if (format.Content == kContentPath) path = text;
  }
  return path;
}

std::vector<std::string> ReadEntries(Cursor& in, const DwarfSections& sections, int offset_size) {
  std::vector<EntryFormat> formats(static_cast<std::size_t>(in.Fixed(1)));
  for (EntryFormat& format : formats) format = {in.Unsigned(), in.Unsigned()};
  const std::uint64_t count = in.Unsigned();
  std::vector<std::string> entries;
  for (std::uint64_t i = 0; i < count; ++i)
    entries.push_back(ReadEntry(in, formats, sections, offset_size));
  return entries;
}

// Runs one unit's line program.
class LineProgram {
 public:
  LineProgram(std::string_view unit, const DwarfSections& sections, int offset_size,
              std::vector<LineRow>& rows)
      : in_(unit), rows_(rows) {
    version_ = static_cast<int>(in_.Fixed(2));
    if (version_ < 2 || version_ > 5)
      throw EDwarfFormat("A line table of an unknown DWARF version.");
    if (version_ >= 5) in_.Take(2);  // address size, segment selector size
    const std::uint64_t header_length = in_.Fixed(offset_size);
    Cursor header(in_.Take(header_length));
    min_instruction_length_ = static_cast<std::uint8_t>(header.Fixed(1));
    if (version_ >= 4) header.Fixed(1);  // maximum operations per instruction
    header.Fixed(1);                     // default is_stmt: every row is kept
    line_base_ = static_cast<std::int8_t>(header.Fixed(1));
    line_range_ = static_cast<std::uint8_t>(header.Fixed(1));
    opcode_base_ = static_cast<std::uint8_t>(header.Fixed(1));
    if (line_range_ == 0 || opcode_base_ == 0)
      throw EDwarfFormat("A line table header is damaged.");
    for (int i = 1; i < opcode_base_; ++i)
      standard_lengths_.push_back(static_cast<std::uint8_t>(header.Fixed(1)));
    if (version_ >= 5) {
      ReadEntries(header, sections, offset_size);  // directories: only file names are kept
      for (const std::string& file : ReadEntries(header, sections, offset_size))
        files_.push_back(hv::FileNamePart(file));
    } else {
      while (!header.String().empty()) {
      }
      files_.emplace_back();  // files count from 1 before version 5
      for (std::string name = header.String(); !name.empty(); name = header.String()) {
        header.Unsigned();
        header.Unsigned();
        header.Unsigned();
        files_.push_back(hv::FileNamePart(name));
      }
    }
  }

  void Run() {
    Reset();
    while (!in_.AtEnd()) {
      const auto opcode = static_cast<std::uint8_t>(in_.Fixed(1));
      if (opcode >= opcode_base_) {
        const int adjusted = opcode - opcode_base_;
        address_ += static_cast<std::uint64_t>(adjusted / line_range_) * min_instruction_length_;
        line_ += line_base_ + adjusted % line_range_;
        Emit(false);
      } else if (opcode == 0) {
        Extended();
      } else {
        Standard(opcode);
      }
    }
  }

 private:
  void Reset() {
    address_ = 0;
    file_ = 1;
    line_ = 1;
  }

  void Emit(bool end_sequence) {
    LineRow row;
    row.Address = address_;
    row.Line = end_sequence || line_ < 0 ? 0 : static_cast<std::uint32_t>(line_);
    row.File = file_ < files_.size() ? files_[static_cast<std::size_t>(file_)] : std::string();
    row.EndSequence = end_sequence;
    rows_.push_back(std::move(row));
  }

  void Extended() {
    const std::uint64_t length = in_.Unsigned();
    Cursor operation(in_.Take(length));
    if (length == 0) return;
    switch (operation.Fixed(1)) {
      case 1:  // end_sequence
        Emit(true);
        Reset();
        break;
      case 2:  // set_address
        address_ = operation.Fixed(static_cast<int>(std::min<std::uint64_t>(length - 1, 8)));
        break;
      default: break;  // define_file, set_discriminator, vendor operations
    }
  }

  void Standard(std::uint8_t opcode) {
    switch (opcode) {
      case 1: Emit(false); break;                                           // copy
      case 2: address_ += in_.Unsigned() * min_instruction_length_; break;  // advance_pc
      case 3: line_ += in_.Signed(); break;                                 // advance_line
      case 4: file_ = in_.Unsigned(); break;                                // set_file
      case 8:                                                               // const_add_pc
        address_ += static_cast<std::uint64_t>((255 - opcode_base_) / line_range_) *
                    min_instruction_length_;
        break;
      case 9: address_ += in_.Fixed(2); break;  // fixed_advance_pc
      default:  // operands we do not need: as many numbers as the header says
        for (std::uint8_t i = 0; i < standard_lengths_[opcode - 1u]; ++i) in_.Unsigned();
        break;
    }
  }

  Cursor in_;
  std::vector<LineRow>& rows_;
  int version_ = 0;
  std::uint8_t min_instruction_length_ = 1;
  std::int8_t line_base_ = 0;
  std::uint8_t line_range_ = 1;
  std::uint8_t opcode_base_ = 1;
  std::vector<std::uint8_t> standard_lengths_;
  std::vector<std::string> files_;
  std::uint64_t address_ = 0;
  std::uint64_t file_ = 1;
  std::int64_t line_ = 1;
};

}  // namespace

std::vector<LineRow> ReadLineRows(const DwarfSections& sections) {
  std::vector<LineRow> rows;
  Cursor in(sections.Line);
  while (!in.AtEnd()) {
    int offset_size = 4;
    std::uint64_t length = in.Fixed(4);
    if (length == 0xFFFFFFFF) {
      offset_size = 8;
      length = in.Fixed(8);
    }
    LineProgram(in.Take(length), sections, offset_size, rows).Run();
  }
  return rows;
}

}  // namespace cldata
