/*
 * Parses a PE/COFF image held in memory. The constructor walks the DOS header, the COFF header and
 * the optional header, then the section headers and the COFF symbol table. Every read goes through
 * Bytes, which checks against the file and raises EImageFormat. Section Data and the string table
 * are views into file_, so they live as long as the image. The string table is read before the
 * sections and symbols because long names in both point into it.
 */
#include "tools/cldata/pe_image.h"

#include <algorithm>

namespace cldata {
namespace {

constexpr std::size_t kSymbolBytes = 18;
constexpr std::size_t kSectionHeaderBytes = 40;

std::string NulTerminated(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t offset, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)])}
             << (8 * i);
  return value;
}

std::string_view PeImage::Bytes(std::uint64_t offset, std::uint64_t size) const {
  // Testing offset first keeps file_.size() - offset from wrapping below zero.
  if (offset > file_.size() || size > file_.size() - offset)
    throw EImageFormat("The image is cut short.");
  return std::string_view(file_).substr(static_cast<std::size_t>(offset),
                                        static_cast<std::size_t>(size));
}

std::string PeImage::StringTableName(std::uint32_t offset) const {
  if (offset >= string_table_.size()) throw EImageFormat("A name lies outside the string table.");
  return NulTerminated(string_table_.substr(offset));
}

PeImage::PeImage(std::string file) : file_(std::move(file)) {
  if (Bytes(0, 2) != "MZ") throw EImageFormat("No executable image.");
  // The DOS header field at 0x3C gives the file offset of the "PE\0\0" signature. The 20-byte COFF
  // header follows the signature, and the optional header starts at pe + 24.
  const auto pe = static_cast<std::uint32_t>(ReadLittleEndian(Bytes(0x3C, 4), 0, 4));
  if (Bytes(pe, 4) != std::string_view("PE\0\0", 4)) throw EImageFormat("No PE image.");
  const std::string_view header = Bytes(pe + 4, 20);
  machine_ = static_cast<std::uint16_t>(ReadLittleEndian(header, 0, 2));
  if (machine_ != kMachineI386 && machine_ != kMachineAmd64)
    throw EImageFormat("Neither i686 nor x86_64.");
  const auto section_count = static_cast<std::uint16_t>(ReadLittleEndian(header, 2, 2));
  const auto symbol_offset = static_cast<std::uint32_t>(ReadLittleEndian(header, 8, 4));
  const auto symbol_count = static_cast<std::uint32_t>(ReadLittleEndian(header, 12, 4));
  const auto optional_size = static_cast<std::uint16_t>(ReadLittleEndian(header, 16, 2));
  const std::string_view optional = Bytes(pe + 24, optional_size);
  if (optional_size < 32) throw EImageFormat("The optional header is cut short.");
  const auto magic = ReadLittleEndian(optional, 0, 2);
  // Magic 0x20B marks PE32+, whose image base is 8 bytes at offset 24; otherwise the base is 4
  // bytes at offset 28.
  image_base_ =
      magic == 0x20B ? ReadLittleEndian(optional, 24, 8) : ReadLittleEndian(optional, 28, 4);

  if (symbol_offset != 0) {
    // The string table follows the symbol records, and its first 4 bytes give its size. Name
    // offsets count from the table's start, those 4 bytes included.
    const std::uint64_t strings_at = symbol_offset + std::uint64_t{symbol_count} * kSymbolBytes;
    const auto strings_size =
        static_cast<std::uint32_t>(ReadLittleEndian(Bytes(strings_at, 4), 0, 4));
    string_table_ = Bytes(strings_at, strings_size);
  }
  const std::uint64_t sections_at = pe + 24 + optional_size;
  for (std::uint16_t i = 0; i < section_count; ++i) {
    const std::string_view raw = Bytes(sections_at + i * kSectionHeaderBytes, kSectionHeaderBytes);
    Section section;
    section.Name = NulTerminated(raw.substr(0, 8));
    // Long names ("/4") are offsets into the string table.
    if (section.Name.size() > 1 && section.Name[0] == '/') {
      // The digits after the slash are the offset, so "/4" names the text at string table offset
      // 4.
      section.Name =
          StringTableName(static_cast<std::uint32_t>(std::stoul(section.Name.substr(1))));
    }
    section.VirtualSize = static_cast<std::uint32_t>(ReadLittleEndian(raw, 8, 4));
    section.VirtualAddress = static_cast<std::uint32_t>(ReadLittleEndian(raw, 12, 4));
    const auto raw_size = static_cast<std::uint32_t>(ReadLittleEndian(raw, 16, 4));
    const auto raw_offset = static_cast<std::uint32_t>(ReadLittleEndian(raw, 20, 4));
    section.Characteristics = static_cast<std::uint32_t>(ReadLittleEndian(raw, 36, 4));
    if (raw_offset != 0) {
      // The raw size can include file padding, so the smaller of the raw and virtual sizes is
      // kept; a virtual size of 0 keeps the raw size. A raw offset of 0 leaves Data empty.
      section.Data =
          Bytes(raw_offset,
                std::min(raw_size, section.VirtualSize == 0 ? raw_size : section.VirtualSize));
    }
    sections_.push_back(section);
  }
  if (symbol_offset != 0) ReadSymbols(symbol_offset, symbol_count);
}

void PeImage::ReadSymbols(std::uint32_t offset, std::uint32_t count) {
  const std::string_view table = Bytes(offset, std::uint64_t{count} * kSymbolBytes);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view raw = table.substr(i * kSymbolBytes, kSymbolBytes);
    CoffSymbol symbol;
    // A zero first word marks a long name, and the next 4 bytes give its string table offset.
    if (ReadLittleEndian(raw, 0, 4) == 0) {
      symbol.Name = StringTableName(static_cast<std::uint32_t>(ReadLittleEndian(raw, 4, 4)));
    } else {
      symbol.Name = NulTerminated(raw.substr(0, 8));
    }
    symbol.Value = static_cast<std::uint32_t>(ReadLittleEndian(raw, 8, 4));
    symbol.SectionNumber = static_cast<std::int16_t>(ReadLittleEndian(raw, 12, 2));
    symbol.Type = static_cast<std::uint16_t>(ReadLittleEndian(raw, 14, 2));
    symbol.StorageClass = static_cast<std::uint8_t>(raw[16]);
    const auto aux_count = static_cast<std::uint8_t>(raw[17]);
    // Since i < count, count - 1 - i cannot wrap; it counts the records left after this one.
    if (aux_count > count - 1 - i)
      throw EImageFormat("A symbol's auxiliary records run past the table.");
    if (symbol.StorageClass == kClassFile) {
      // A .file record's auxiliary records hold its source file name, padded with NULs.
      symbol.FileName =
          NulTerminated(table.substr((i + 1) * kSymbolBytes, aux_count * kSymbolBytes));
    }
    symbols_.push_back(std::move(symbol));
    // Skipping the auxiliary records keeps the loop on primary symbols, so symbols_ holds no entry
    // for them.
    i += aux_count;
  }
}

const Section* PeImage::FindSection(std::string_view name) const {
  for (const Section& section : sections_) {
    if (section.Name == name) return &section;
  }
  return nullptr;
}

}  // namespace cldata
