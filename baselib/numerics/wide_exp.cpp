// The exponential in 256-bit lanes: x = (k + r N / ln 2) ln 2 / N with N = 128 and |r| at
// most ln 2 / 2N, e^x = 2^(k/N) e^r, e^r by a polynomial of degree five, and 2^(k/N) from
// a table: the C library's own steps, operation for operation, so that where the check
// finds its exp built the same way each lane gives its bits. Arguments off the table's
// range (|x| below 2^-54 or from 512 on, infinities, NaNs) go to std::exp lane by lane.
#include "baselib/numerics/wide_exp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace lanes {

namespace {

// Replaces each double of an array by its exponential, four per step. wide_exp hands the array to
// exp_lanes, which splits each argument into a whole number of table steps and a small remainder,
// multiplies a table entry by a polynomial, and sends lanes outside the table's range to std::exp.
// wide_exp_exact runs check once and keeps its answer; check compares exp_lanes with std::exp bit
// by bit. A caller needs a true answer from wide_exp_exact before calling wide_exp, because
// exp_lanes executes AVX2 and FMA instructions without asking the processor.
constexpr int kTableBits = 7;

// 1 / ln 2 times N, ln 2 / N in two parts, the shift that rounds to an integer, and the
// polynomial's coefficients of r^2 .. r^5 (e^r - 1 - r on |r| <= ln 2 / 2N).
constexpr double kInvLn2N = 0x1.71547652b82fep+7;
// The high part has only 36 significant bits. For |x| < 512, k stays below 2^17 in size, so k
// times this part fits a double's 53 bits exactly; the low part then adds what the high part
// leaves out.
constexpr double kNegLn2HiN = -0x1.62e42fefa0000p-8;
constexpr double kNegLn2LoN = -0x1.cf79abc9e3b3ap-47;
// This is 1.5 * 2^52, where neighbouring doubles are 1 apart, so adding it rounds to an integer
// and leaves that integer in the low mantissa bits. The extra half keeps negative integers in the
// same binade, as two's complement.
constexpr double kShift = 0x1.8p52;
// Close to 1/2, 1/6, 1/24 and 1/120 but not equal to them; changing a digit changes result bits
// and makes check fail.
constexpr double kC2 = 0x1.ffffffffffdbdp-2;
constexpr double kC3 = 0x1.555555555543cp-3;
constexpr double kC4 = 0x1.55555cf172b91p-5;
constexpr double kC5 = 0x1.1111167a4d017p-7;

// For k = 0 .. N-1, with H the double nearest 2^(k/N) and T the double nearest
// (2^(k/N) - H) / H: the bits of T, then the bits of H less k << (52 - 7), so that adding
// the integer part's bits gives the scale's.
alignas(32) constexpr uint64_t kTable[2 << kTableBits] = {
    0x0000000000000000ull, 0x3ff0000000000000ull,
    0x3c9b3b4f1a88bf6eull, 0x3feff63da9fb3335ull,
    0xbc7160139cd8dc5dull, 0x3fefec9a3e778061ull,
    0xbc905e7a108766d1ull, 0x3fefe315e86e7f85ull,
    0x3c8cd2523567f613ull, 0x3fefd9b0d3158574ull,
    0xbc8bce8023f98efaull, 0x3fefd06b29ddf6deull,
    0x3c60f74e61e6c861ull, 0x3fefc74518759bc8ull,
    0x3c90a3e45b33d399ull, 0x3fefbe3ecac6f383ull,
    0x3c979aa65d837b6dull, 0x3fefb5586cf9890full,
    0x3c8eb51a92fdeffcull, 0x3fefac922b7247f7ull,
    0x3c3ebe3d702f9cd1ull, 0x3fefa3ec32d3d1a2ull,
    0xbc6a033489906e0bull, 0x3fef9b66affed31bull,
    0xbc9556522a2fbd0eull, 0x3fef9301d0125b51ull,
    0xbc5080ef8c4eea55ull, 0x3fef8abdc06c31ccull,
    0xbc91c923b9d5f416ull, 0x3fef829aaea92de0ull,
    0x3c80d3e3e95c55afull, 0x3fef7a98c8a58e51ull,
    0xbc801b15eaa59348ull, 0x3fef72b83c7d517bull,
    0xbc8f1ff055de323dull, 0x3fef6af9388c8deaull,
    0x3c8b898c3f1353bfull, 0x3fef635beb6fcb75ull,
    0xbc96d99c7611eb26ull, 0x3fef5be084045cd4ull,
    0x3c9aecf73e3a2f60ull, 0x3fef54873168b9aaull,
    0xbc8fe782cb86389dull, 0x3fef4d5022fcd91dull,
    0x3c8a6f4144a6c38dull, 0x3fef463b88628cd6ull,
    0x3c807a05b0e4047dull, 0x3fef3f49917ddc96ull,
    0x3c968efde3a8a894ull, 0x3fef387a6e756238ull,
    0x3c875e18f274487dull, 0x3fef31ce4fb2a63full,
    0x3c80472b981fe7f2ull, 0x3fef2b4565e27cddull,
    0xbc96b87b3f71085eull, 0x3fef24dfe1f56381ull,
    0x3c82f7e16d09ab31ull, 0x3fef1e9df51fdee1ull,
    0xbc3d219b1a6fbffaull, 0x3fef187fd0dad990ull,
    0x3c8b3782720c0ab4ull, 0x3fef1285a6e4030bull,
    0x3c6e149289cecb8full, 0x3fef0cafa93e2f56ull,
    0x3c834d754db0abb6ull, 0x3fef06fe0a31b715ull,
    0x3c864201e2ac744cull, 0x3fef0170fc4cd831ull,
    0x3c8fdd395dd3f84aull, 0x3feefc08b26416ffull,
    0xbc86a3803b8e5b04ull, 0x3feef6c55f929ff1ull,
    0xbc924aedcc4b5068ull, 0x3feef1a7373aa9cbull,
    0xbc9907f81b512d8eull, 0x3feeecae6d05d866ull,
    0xbc71d1e83e9436d2ull, 0x3feee7db34e59ff7ull,
    0xbc991919b3ce1b15ull, 0x3feee32dc313a8e5ull,
    0x3c859f48a72a4c6dull, 0x3feedea64c123422ull,
    0xbc9312607a28698aull, 0x3feeda4504ac801cull,
    0xbc58a78f4817895bull, 0x3feed60a21f72e2aull,
    0xbc7c2c9b67499a1bull, 0x3feed1f5d950a897ull,
    0x3c4363ed60c2ac11ull, 0x3feece086061892dull,
    0x3c9666093b0664efull, 0x3feeca41ed1d0057ull,
    0x3c6ecce1daa10379ull, 0x3feec6a2b5c13cd0ull,
    0x3c93ff8e3f0f1230ull, 0x3feec32af0d7d3deull,
    0x3c7690cebb7aafb0ull, 0x3feebfdad5362a27ull,
    0x3c931dbdeb54e077ull, 0x3feebcb299fddd0dull,
    0xbc8f94340071a38eull, 0x3feeb9b2769d2ca7ull,
    0xbc87deccdc93a349ull, 0x3feeb6daa2cf6642ull,
    0xbc78dec6bd0f385full, 0x3feeb42b569d4f82ull,
    0xbc861246ec7b5cf6ull, 0x3feeb1a4ca5d920full,
    0x3c93350518fdd78eull, 0x3feeaf4736b527daull,
    0x3c7b98b72f8a9b05ull, 0x3feead12d497c7fdull,
    0x3c9063e1e21c5409ull, 0x3feeab07dd485429ull,
    0x3c34c7855019c6eaull, 0x3feea9268a5946b7ull,
    0x3c9432e62b64c035ull, 0x3feea76f15ad2148ull,
    0xbc8ce44a6199769full, 0x3feea5e1b976dc09ull,
    0xbc8c33c53bef4da8ull, 0x3feea47eb03a5585ull,
    0xbc845378892be9aeull, 0x3feea34634ccc320ull,
    0xbc93cedd78565858ull, 0x3feea23882552225ull,
    0x3c5710aa807e1964ull, 0x3feea155d44ca973ull,
    0xbc93b3efbf5e2228ull, 0x3feea09e667f3bcdull,
    0xbc6a12ad8734b982ull, 0x3feea012750bdabfull,
    0xbc6367efb86da9eeull, 0x3fee9fb23c651a2full,
    0xbc80dc3d54e08851ull, 0x3fee9f7df9519484ull,
    0xbc781f647e5a3ecfull, 0x3fee9f75e8ec5f74ull,
    0xbc86ee4ac08b7db0ull, 0x3fee9f9a48a58174ull,
    0xbc8619321e55e68aull, 0x3fee9feb564267c9ull,
    0x3c909ccb5e09d4d3ull, 0x3feea0694fde5d3full,
    0xbc7b32dcb94da51dull, 0x3feea11473eb0187ull,
    0x3c94ecfd5467c06bull, 0x3feea1ed0130c132ull,
    0x3c65ebe1abd66c55ull, 0x3feea2f336cf4e62ull,
    0xbc88a1c52fb3cf42ull, 0x3feea427543e1a12ull,
    0xbc9369b6f13b3734ull, 0x3feea589994cce13ull,
    0xbc805e843a19ff1eull, 0x3feea71a4623c7adull,
    0xbc94d450d872576eull, 0x3feea8d99b4492edull,
    0x3c90ad675b0e8a00ull, 0x3feeaac7d98a6699ull,
    0x3c8db72fc1f0eab4ull, 0x3feeace5422aa0dbull,
    0xbc65b6609cc5e7ffull, 0x3feeaf3216b5448cull,
    0x3c7bf68359f35f44ull, 0x3feeb1ae99157736ull,
    0xbc93091fa71e3d83ull, 0x3feeb45b0b91ffc6ull,
    0xbc5da9b88b6c1e29ull, 0x3feeb737b0cdc5e5ull,
    0xbc6c23f97c90b959ull, 0x3feeba44cbc8520full,
    0xbc92434322f4f9aaull, 0x3feebd829fde4e50ull,
    0xbc85ca6cd7668e4bull, 0x3feec0f170ca07baull,
    0x3c71affc2b91ce27ull, 0x3feec49182a3f090ull,
    0x3c6dd235e10a73bbull, 0x3feec86319e32323ull,
    0xbc87c50422622263ull, 0x3feecc667b5de565ull,
    0x3c8b1c86e3e231d5ull, 0x3feed09bec4a2d33ull,
    0xbc91bbd1d3bcbb15ull, 0x3feed503b23e255dull,
    0x3c90cc319cee31d2ull, 0x3feed99e1330b358ull,
    0x3c8469846e735ab3ull, 0x3feede6b5579fdbfull,
    0xbc82dfcd978e9db4ull, 0x3feee36bbfd3f37aull,
    0x3c8c1a7792cb3387ull, 0x3feee89f995ad3adull,
    0xbc907b8f4ad1d9faull, 0x3feeee07298db666ull,
    0xbc55c3d956dcaebaull, 0x3feef3a2b84f15fbull,
    0xbc90a40e3da6f640ull, 0x3feef9728de5593aull,
    0xbc68d6f438ad9334ull, 0x3feeff76f2fb5e47ull,
    0xbc91eee26b588a35ull, 0x3fef05b030a1064aull,
    0x3c74ffd70a5fddcdull, 0x3fef0c1e904bc1d2ull,
    0xbc91bdfbfa9298acull, 0x3fef12c25bd71e09ull,
    0x3c736eae30af0cb3ull, 0x3fef199bdd85529cull,
    0x3c8ee3325c9ffd94ull, 0x3fef20ab5fffd07aull,
    0x3c84e08fd10959acull, 0x3fef27f12e57d14bull,
    0x3c63cdaf384e1a67ull, 0x3fef2f6d9406e7b5ull,
    0x3c676b2c6c921968ull, 0x3fef3720dcef9069ull,
    0xbc808a1883ccb5d2ull, 0x3fef3f0b555dc3faull,
    0xbc8fad5d3ffffa6full, 0x3fef472d4a07897cull,
    0xbc900dae3875a949ull, 0x3fef4f87080d89f2ull,
    0x3c74a385a63d07a7ull, 0x3fef5818dcfba487ull,
    0xbc82919e2040220full, 0x3fef60e316c98398ull,
    0x3c8e5a50d5c192acull, 0x3fef69e603db3285ull,
    0x3c843a59ac016b4bull, 0x3fef7321f301b460ull,
    0xbc82d52107b43e1full, 0x3fef7c97337b9b5full,
    0xbc892ab93b470dc9ull, 0x3fef864614f5a129ull,
    0x3c74b604603a88d3ull, 0x3fef902ee78b3ff6ull,
    0x3c83c5ec519d7271ull, 0x3fef9a51fbc74c83ull,
    0xbc8ff7128fd391f0ull, 0x3fefa4afa2a490daull,
    0xbc8dae98e223747dull, 0x3fefaf482d8e67f1ull,
    0x3c8ec3bc41aa2008ull, 0x3fefba1bee615a27ull,
    0x3c842b94c3a9eb32ull, 0x3fefc52b376bba97ull,
    0x3c8a64a931d185eeull, 0x3fefd0765b6e4540ull,
    0xbc8e37bae43be3edull, 0x3fefdbfdad9cbe14ull,
    0x3c77893b4d91cd9dull, 0x3fefe7c1819e90d8ull,
    0x3c5305c14160cc89ull, 0x3feff3c22b8f71f1ull,
};

// Works in place on blocks of four, so an n that is not a multiple of four would read and write
// past the end. Loads and stores are the unaligned kind, so x needs no special alignment. The
// target attribute compiles this one function for AVX2 and FMA whatever the build's flags are.
[[gnu::target("avx2,fma")]] void exp_lanes(double* x, int n) {
  const __m256d inv_ln2n = _mm256_set1_pd(kInvLn2N), shift = _mm256_set1_pd(kShift);
  const __m256d hi = _mm256_set1_pd(kNegLn2HiN), lo = _mm256_set1_pd(kNegLn2LoN);
  const __m256d c2 = _mm256_set1_pd(kC2), c3 = _mm256_set1_pd(kC3), c4 = _mm256_set1_pd(kC4),
                c5 = _mm256_set1_pd(kC5);
  // -0.0 has the sign bit alone set, so and-not with it gives |v|.
  const __m256d sign = _mm256_set1_pd(-0.0), least = _mm256_set1_pd(0x1p-54), most = _mm256_set1_pd(512);
  const __m256i index_mask = _mm256_set1_epi64x((1 << kTableBits) - 1);
  const long long* table = reinterpret_cast<const long long*>(kTable);
  for (int i = 0; i < n; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    const __m256d size = _mm256_andnot_pd(sign, v);
    // Ordered comparisons are false for a NaN, so NaNs count as outside along with zeros, tiny
    // values and |v| >= 512. Inside the range the scale's exponent stays within about 739 of zero,
    // so it can neither overflow nor become subnormal.
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(size, least, _CMP_GE_OQ), _mm256_cmp_pd(size, most, _CMP_LT_OQ));
    // For v = 1 the product is about 184.66 and rounds to k = 185, leaving r = 1 - 185 ln 2 / 128,
    // about -0.0018, within the limit of about 0.0027.
    const __m256d shifted = _mm256_fmadd_pd(v, inv_ln2n, shift);
    const __m256i k = _mm256_castpd_si256(shifted);
    // Taking the shift off again gives k as a double, while the bits of the shifted value serve as
    // k the integer.
    const __m256d kd = _mm256_sub_pd(shifted, shift);
    // The high part goes first: it cancels most of v, and the low part then corrects the small
    // difference. Swapping the two would round differently.
    const __m256d r = _mm256_fmadd_pd(kd, lo, _mm256_fmadd_pd(kd, hi, v));
    // Table entries are pairs, hence the doubling: k = 185 has index 185 & 127 = 57, so T is at
    // word 114 and H at word 115.
    const __m256i at = _mm256_slli_epi64(_mm256_and_si256(k, index_mask), 1);
    const __m256d tail = _mm256_castsi256_pd(_mm256_i64gather_epi64(table, at, 8));
    // Shifting by 45 puts k / 128 into the exponent field and drops the shift constant's own bits.
    // The index part spills into the mantissa, where it cancels the amount already taken off the
    // table entry: 185 = 128 + 57 adds one to the exponent and restores entry 57. A negative k
    // works the same way, modulo 2^64.
    const __m256i top = _mm256_slli_epi64(k, 52 - kTableBits);
    const __m256d scale = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_i64gather_epi64(table + 1, at, 8), top));
    const __m256d r2 = _mm256_mul_pd(r, r);
    // The tail is the relative error of H, so it joins r as a first-order term. The grouping of
    // these sums decides how they round, and so whether check still passes.
    const __m256d low = _mm256_fmadd_pd(_mm256_fmadd_pd(r, c3, c2), r2, _mm256_add_pd(r, tail));
    const __m256d tmp = _mm256_fmadd_pd(_mm256_mul_pd(r2, r2), _mm256_fmadd_pd(r, c5, c4), low);
    // Computed as scale + scale * tmp in one rounding; forming 1 + tmp first would lose the low
    // bits of tmp.
    _mm256_storeu_pd(x + i, _mm256_fmadd_pd(scale, tmp, scale));
    // One bit per lane, set where the lane is outside: if only lane 2 holds a NaN, inside gives
    // 1011 in binary and off becomes 4.
    const int off = ~_mm256_movemask_pd(inside) & 15;
    if (off != 0) [[unlikely]] {
      double plain[4];
      // The arguments are taken from v because x has already been overwritten by the store above.
      _mm256_storeu_pd(plain, v);
      for (int w = 0; w < 4; ++w)
        if (off >> w & 1) x[i + w] = std::exp(plain[w]);
    }
  }
}

// Compares representations, so 0.0 and -0.0 differ and two NaNs may differ too; check therefore
// accepts any pair of NaNs separately.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether the lanes give std::exp's bits on arguments spread over every exponent of a
// double and densely over the table's range, each octant of a table step included.
bool check() {
  // Fills in the data that __builtin_cpu_supports reads, which matters if the first call comes
  // from code that runs before ordinary constructors.
  __builtin_cpu_init();
  // Has to return before exp_lanes is reached, since its instructions would fault on a processor
  // without them.
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
  // A multiple of four, as exp_lanes requires.
  constexpr int kBatch = 256;
  double x[kBatch], want[kBatch];
  // A fixed start gives the same arguments in every run, so the answer is repeatable on one
  // machine and library.
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  auto fill = [&](int batch) {
    for (int j = 0; j < kBatch; ++j) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // Even batches use the 64 random bits as a double directly. Odd ones turn the top 53 bits
      // into a fraction of [0, 1) and stretch it: a fraction of 0.5 gives -745 + 727.5 = -17.5.
      if (batch % 2 == 0) {
        // Any double at all: every exponent, sign and NaN.
        std::memcpy(&x[j], &seed, sizeof seed);
      } else {
        // Uniform over (-745, 710), where the results are finite and not zero.
        x[j] = -745 + 1455 * static_cast<double>(seed >> 11) * 0x1p-53;
      }
      // Taken now because exp_lanes will overwrite x with its own results.
      want[j] = std::exp(x[j]);
    }
  };
  // 256 batches of 256 make 65536 arguments, half of each sort; a single difference ends the check
  // with false.
  for (int batch = 0; batch < 256; ++batch) {
    fill(batch);
    exp_lanes(x, kBatch);
    for (int j = 0; j < kBatch; ++j)
      if (!same_bits(x[j], want[j]) && !(std::isnan(x[j]) && std::isnan(want[j]))) return false;
  }
  return true;
}

}  // namespace

bool wide_exp_exact() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait for the result.
  static const bool exact = check();
  return exact;
}

void wide_exp(double* x, int n) { exp_lanes(x, n); }

}  // namespace lanes
