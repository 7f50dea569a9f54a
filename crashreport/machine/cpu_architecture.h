#pragma once
// The processor architectures whose code the crash reporter reads, decodes
// and patches. Addresses and registers are written at the width of the
// process that reports: 8 hex digits for 32-bit code, 16 for 64-bit code.
namespace hv {

enum class CpuArchitecture { kX86, kX64 };
inline constexpr CpuArchitecture kNativeArchitecture =
    sizeof(void*) == 8 ? CpuArchitecture::kX64 : CpuArchitecture::kX86;
inline constexpr int AddressDigits(CpuArchitecture architecture) {
  return architecture == CpuArchitecture::kX64 ? 16 : 8;
}

}  // namespace hv
