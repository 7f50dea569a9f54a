#include "base/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HV_CRC32_CLMUL 1
// 512-bit folding, on 64-bit builds that are not Windows' only: there the
// compiler cannot align the stack for 64-byte vectors it may spill.
#if defined(__x86_64__) && !defined(_WIN32)
#define HV_CRC32_WIDE 1
#endif
#endif

namespace hv {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[k][b] is the CRC of byte b followed by k zero bytes, so eight input
// bytes fold in with eight independent lookups.
constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][b] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t b = 0; b < 256; ++b)
      tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
  return tables;
}

constexpr Tables kTables = MakeTables();

#ifdef HV_CRC32_CLMUL
// Folds 64 bytes at a step with carry-less multiplication (Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ", reflected form). The
// constants are x^(4*128+-32), x^(128+-32) and x^64 modulo the ZIP polynomial,
// then the polynomial and its Barrett constant. count is a multiple of 16, at
// least 64; state is the running (not complemented) value.
#define HV_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

HV_CLMUL_TARGET inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two constants of k (low and high halves), plus next.
HV_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

constexpr std::uint64_t kFold512[] = {0x0154442bd4, 0x01c6e41596};

#ifdef HV_CRC32_WIDE
#define HV_WIDE_TARGET __attribute__((target("avx512f,vpclmulqdq")))

// Fold with four 128-bit lanes at once.
HV_WIDE_TARGET inline __m512i FoldWide(__m512i x, __m512i k, __m512i next) {
  const __m512i low = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i high = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(low, high, next, 0x96);  // low ^ high ^ next
}

// The four 128-bit lanes of a 512-bit vector are the four accumulators of
// FoldClmul; four such vectors fold 256 bytes at a step, by x^(2048+-32).
// count is a multiple of 64, at least 256; lanes receives the accumulators
// as FoldClmul's loop would leave them after count bytes.
HV_WIDE_TARGET void FoldLanesWide(const unsigned char* p, std::size_t count, std::uint32_t state,
                                  __m128i* lanes) {
  // Each lane's constants, loaded whole (GCC 12's broadcast and lane
  // extraction intrinsics trip its own uninitialised-use warning).
  static const std::uint64_t k2048_lanes[] = {0x011542778a, 0x01322d1430, 0x011542778a,
                                              0x01322d1430, 0x011542778a, 0x01322d1430,
                                              0x011542778a, 0x01322d1430};
  static const std::uint64_t k512_lanes[] = {kFold512[0], kFold512[1], kFold512[0], kFold512[1],
                                             kFold512[0], kFold512[1], kFold512[0], kFold512[1]};
  const __m512i k2048 = _mm512_loadu_si512(k2048_lanes);
  const __m512i k512 = _mm512_loadu_si512(k512_lanes);
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p),
                                _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
  __m512i z1 = _mm512_loadu_si512(p + 64);
  __m512i z2 = _mm512_loadu_si512(p + 128);
  __m512i z3 = _mm512_loadu_si512(p + 192);
  p += 256;
  count -= 256;
  while (count >= 256) {
    z0 = FoldWide(z0, k2048, _mm512_loadu_si512(p));
    z1 = FoldWide(z1, k2048, _mm512_loadu_si512(p + 64));
    z2 = FoldWide(z2, k2048, _mm512_loadu_si512(p + 128));
    z3 = FoldWide(z3, k2048, _mm512_loadu_si512(p + 192));
    p += 256;
    count -= 256;
  }
  z0 = FoldWide(z0, k512, z1);
  z0 = FoldWide(z0, k512, z2);
  z0 = FoldWide(z0, k512, z3);
  for (; count > 0; count -= 64, p += 64) z0 = FoldWide(z0, k512, _mm512_loadu_si512(p));
  _mm512_storeu_si512(lanes, z0);
}

bool HasWide() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}
#undef HV_WIDE_TARGET
#endif

HV_CLMUL_TARGET std::uint32_t FoldClmul(const unsigned char* p, std::size_t count,
                                        std::uint32_t state) {
  alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
  alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
  alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};
  __m128i x1;
  __m128i x2;
  __m128i x3;
  __m128i x4;
#ifdef HV_CRC32_WIDE
  if (count >= 512 && HasWide()) {
    __m128i lanes[4];
    const std::size_t wide = count & ~std::size_t{63};
    FoldLanesWide(p, wide, state, lanes);
    x1 = lanes[0];
    x2 = lanes[1];
    x3 = lanes[2];
    x4 = lanes[3];
    p += wide;
    count -= wide;
  } else
#endif
  {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFold512));
    x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    x2 = Load(p + 16);
    x3 = Load(p + 32);
    x4 = Load(p + 48);
    p += 64;
    count -= 64;
    while (count >= 64) {
      x1 = Fold(x1, k, Load(p));
      x2 = Fold(x2, k, Load(p + 16));
      x3 = Fold(x3, k, Load(p + 32));
      x4 = Fold(x4, k, Load(p + 48));
      p += 64;
      count -= 64;
    }
  }
  __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = Fold(x1, x0, x2);
  x1 = Fold(x1, x0, x3);
  x1 = Fold(x1, x0, x4);
  while (count >= 16) {
    x1 = Fold(x1, x0, Load(p));
    p += 16;
    count -= 16;
  }
  // 128 bits to 64, then Barrett reduction to 32.
  const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x00), x2);
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), x0, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), x0, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#undef HV_CLMUL_TARGET
#endif

}  // namespace

std::uint32_t Crc32Step(std::uint32_t state, std::uint8_t byte) noexcept {
  return kTables[0][(state ^ byte) & 0xFF] ^ (state >> 8);
}

void Crc32::Update(const void* data, std::size_t count) noexcept {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t c = state_;
#ifdef HV_CRC32_CLMUL
  if (count >= 64 && HasClmul()) {
    const std::size_t folded = count & ~std::size_t{15};
    c = FoldClmul(p, folded, c);
    p += folded;
    count -= folded;
  }
#endif
  while (count >= 8) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 4);
    low ^= c;  // little-endian hosts only: x86 and x86_64
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
        kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    p += 8;
    count -= 8;
  }
  while (count-- > 0) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  state_ = c;
}

}  // namespace hv
