#pragma once
// The parts of a linked Windows image (PE/COFF) that the build-time data is
// made from: its sections, the COFF symbol table the linker leaves in an
// unstripped image, and the DWARF sections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"

HV_DECLARE_EXCEPTION(EImageFormat, hv::Exception);

namespace cldata {

struct Section {
  std::string Name;
  std::uint32_t VirtualAddress = 0;
  std::uint32_t VirtualSize = 0;
  std::uint32_t Characteristics = 0;
  std::string_view Data;  // the bytes in the file

  bool IsCode() const { return (Characteristics & 0x20000020u) != 0; }
};

struct CoffSymbol {
  std::string Name;
  std::uint32_t Value = 0;
  std::int16_t SectionNumber = 0;  // 1-based; 0 and below: none
  std::uint16_t Type = 0;
  std::uint8_t StorageClass = 0;
  std::string FileName;  // for .file records: the source file
};

inline constexpr std::uint16_t kMachineI386 = 0x14C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint8_t kClassExternal = 2;
inline constexpr std::uint8_t kClassStatic = 3;
inline constexpr std::uint8_t kClassFile = 103;
inline constexpr std::uint16_t kTypeFunction = 0x20;

class PeImage {
 public:
  // Reads the whole file; EImageFormat when it is no PE image.
  explicit PeImage(std::string file);

  std::uint16_t Machine() const { return machine_; }
  std::uint64_t ImageBase() const { return image_base_; }
  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(std::string_view name) const;
  // In file order; .file records come before the symbols of their object.
  const std::vector<CoffSymbol>& Symbols() const { return symbols_; }

 private:
  std::string_view Bytes(std::uint64_t offset, std::uint64_t size) const;
  std::string StringTableName(std::uint32_t offset) const;
  void ReadSymbols(std::uint32_t offset, std::uint32_t count);

  std::string file_;
  std::uint16_t machine_ = 0;
  std::uint64_t image_base_ = 0;
  std::string_view string_table_;
  std::vector<Section> sections_;
  std::vector<CoffSymbol> symbols_;
};

std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t offset, int count);

}  // namespace cldata
