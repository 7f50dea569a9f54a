/*
 * Writes the Registers section: eight registers in pairs, then a stack column beside a
 * hex-and-character dump of the code at the exception address. Widths follow AddressDigits for the
 * architecture. Dump lines appear only when registers, stack bytes and code bytes are all present
 * and long enough; otherwise the section ends after its column headings.
 */
#include <array>

#include "crashreport/machine/cpu_architecture.h"
#include "crashreport/machine/hex_text.h"
#include "crashreport/report/report_table.h"
#include "crashreport/report/report_text.h"

namespace hv {
namespace {

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Reads size bytes starting at at, lowest byte first: the bytes 0x78 0x56 give 0x5678. The caller
// must ensure the string is long enough.
std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

std::string DumpLines(const CpuSnapshot& cpu, int digits) {
  // One stack value takes digits / 2 bytes, for example 8 bytes for 16 digits, so sixteen lines
  // need 128 stack bytes.
  const auto word = static_cast<std::size_t>(digits / 2);
  if (!cpu.Registers || !cpu.StackBytes || !cpu.CodeBytes ||
      cpu.StackBytes->size() < kDumpLines * word || cpu.CodeBytes->size() < kDumpCodeBytes) {
    return {};
  }
  std::string text;
  for (std::size_t k = 0; k < kDumpLines; ++k) {
    const std::uint64_t code_address = cpu.CodeAddress + kDumpBytesPerLine * k;
    text += HexText(cpu.Registers->Sp + word * k, digits) + ": " +
            HexText(LittleEndian(*cpu.StackBytes, word * k, word), digits) + "   " +
            HexText(code_address, digits) + ": ";
    std::string chars;
    for (std::size_t i = 0; i < kDumpBytesPerLine; ++i) {
      const auto byte = static_cast<unsigned char>((*cpu.CodeBytes)[kDumpBytesPerLine * k + i]);
      text += HexText(byte, 2) + " ";
      // Bytes outside printable ASCII, 32 to 126, show as '.'.
      chars += byte < 32 || byte > 126 ? '.' : static_cast<char>(byte);
    }
    text += " " + chars + "\r\n";
  }
  return text;
}

}  // namespace

std::string CpuSectionText(const ReportInput& input) {
  const TCrashModuleOptions& options = *input.Options;
  if (!options.LogFlags().Has(LogFlag::kCpuSection))
    return HeaderOnlySection(options.Text(CrashText::kRegisters));
  const bool x64 = input.Architecture == CpuArchitecture::kX64;
  const int digits = AddressDigits(input.Architecture);
  const auto& r = input.Cpu.Registers;
  const auto value = [&](std::uint64_t TCrashRegisters::*field) {
    return r ? HexText((*r).*field, digits) : Padded("????", static_cast<std::size_t>(digits));
  };
  const std::array<std::pair<const char*, std::uint64_t TCrashRegisters::*>, 8> names{{
      {x64 ? "RAX" : "EAX", &TCrashRegisters::Ax},
      {x64 ? "RDI" : "EDI", &TCrashRegisters::Di},
      {x64 ? "RBX" : "EBX", &TCrashRegisters::Bx},
      {x64 ? "RSI" : "ESI", &TCrashRegisters::Si},
      {x64 ? "RCX" : "ECX", &TCrashRegisters::Cx},
      {x64 ? "RSP" : "ESP", &TCrashRegisters::Sp},
      {x64 ? "RDX" : "EDX", &TCrashRegisters::Dx},
      {x64 ? "RIP" : "EIP", &TCrashRegisters::Ip},
  }};
  // A register line is "EAX: value   EDI: value"; a dump line starts with
  // "address: value" and then "address: " and 16 bytes, a blank, 16 chars.
  const auto width = static_cast<std::size_t>(digits);
  std::string text =
      options.Text(CrashText::kRegisters) + ":\r\n" + std::string(2 * width + 13, '-') + "\r\n";
  for (std::size_t i = 0; i < names.size(); i += 2) {
    text += std::string(names[i].first) + ": " + value(names[i].second) + "   " +
            names[i + 1].first + ": " + value(names[i + 1].second) + "\r\n";
  }
  const std::size_t stack_column = 2 * width + 2;
  // stack_column covers "address: value", that is 2 * digits + 2. dump_column covers the address,
  // ": ", 16 hex bytes with their blanks, a blank and 16 characters, which is 75 for 8 digits.
  // Padding the Stack title by the 3-blank gap puts the dump title over the dump.
  const std::size_t dump_column = width + 2 + 3 * kDumpBytesPerLine + 1 + kDumpBytesPerLine;
  text += "\r\n" + Padded(options.Text(CrashText::kStack) + ":", stack_column + 3) +
          options.Text(CrashText::kMemoryDump) + ":\r\n" + std::string(stack_column, '-') + "   " +
          std::string(dump_column, '-') + "\r\n";
  return text + DumpLines(input.Cpu, digits);
}

}  // namespace hv
