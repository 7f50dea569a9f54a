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
constexpr const char* kPart = "line table";
// DW_LNCT_path: the only entry content kept; a unit is named by its file's
// name, so the directory entries are read past.
constexpr std::uint64_t kContentPath = 1;

struct EntryFormat {
  std::uint64_t Content;
  std::uint64_t Form;
};

// A version 5 directory or file entry: only the path matters here.
std::string ReadEntry(DwarfCursor& in, const std::vector<EntryFormat>& formats,
                      const DwarfSections& sections, int offset_size) {
  std::string path;
  for (const EntryFormat& format : formats) {
    std::string text;
    switch (format.Form) {
      case kFormString: text = std::string(in.String()); break;
      case kFormLineStrp:
        text = std::string(StringAt(sections.LineStr, in.Fixed(offset_size)));
        break;
      case kFormStrp: text = std::string(StringAt(sections.Str, in.Fixed(offset_size))); break;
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

std::vector<std::string> ReadEntries(DwarfCursor& in, const DwarfSections& sections,
                                     int offset_size) {
  std::vector<EntryFormat> formats(static_cast<std::size_t>(in.Fixed(1)));
  for (EntryFormat& format : formats) format = {in.Unsigned(), in.Unsigned()};
  const std::uint64_t count = in.Unsigned();
  // An entry of any format takes a byte at least; entries of no format would
  // be nothing but a count to loop over.
  if (count > in.Left() || (formats.empty() && count != 0))
    throw EDwarfFormat("A line table header is damaged.");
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
      : in_(unit, kPart), rows_(rows) {
    version_ = static_cast<int>(in_.Fixed(2));
    if (version_ < 2 || version_ > 5)
      throw EDwarfFormat("A line table of an unknown DWARF version.");
    if (version_ >= 5) in_.Take(2);  // address size, segment selector size
    const std::uint64_t header_length = in_.Fixed(offset_size);
    DwarfCursor header(in_.Take(header_length), kPart);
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
      for (std::string_view name = header.String(); !name.empty(); name = header.String()) {
        header.Unsigned();
        header.Unsigned();
        header.Unsigned();
        files_.push_back(hv::FileNamePart(name));
      }
    }
  }

  // Indexed as the debugging information's DW_AT_decl_file and
  // DW_AT_call_file are: from 0 in version 5, from 1 before.
  const std::vector<std::string>& Files() const { return files_; }

  void Run() {
    Reset();
    while (!in_.AtEnd()) {
      const auto opcode = static_cast<std::uint8_t>(in_.Fixed(1));
      if (opcode >= opcode_base_) {
        const int adjusted = opcode - opcode_base_;
        address_ += static_cast<std::uint64_t>(adjusted / line_range_) * min_instruction_length_;
        AdvanceLine(line_base_ + adjusted % line_range_);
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

  // A line past every integer is damage, not a wrap to some other line.
  void AdvanceLine(std::int64_t step) {
    if (__builtin_add_overflow(line_, step, &line_)) in_.Fail("is damaged.");
  }

  void Extended() {
    const std::uint64_t length = in_.Unsigned();
    DwarfCursor operation(in_.Take(length), kPart);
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
      case 3: AdvanceLine(in_.Signed()); break;                             // advance_line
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

  DwarfCursor in_;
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
  DwarfCursor in(sections.Line, kPart);
  while (!in.AtEnd()) {
    int offset_size = 4;
    const std::uint64_t length = in.InitialLength(offset_size);
    LineProgram(in.Take(length), sections, offset_size, rows).Run();
  }
  return rows;
}

std::vector<std::string> LineTableFiles(const DwarfSections& sections, std::uint64_t offset) {
  if (offset >= sections.Line.size()) throw EDwarfFormat("A line table lies outside its section.");
  DwarfCursor in(sections.Line.substr(static_cast<std::size_t>(offset)), kPart);
  int offset_size = 4;
  const std::uint64_t length = in.InitialLength(offset_size);
  std::vector<LineRow> no_rows;
  return LineProgram(in.Take(length), sections, offset_size, no_rows).Files();
}

}  // namespace cldata
