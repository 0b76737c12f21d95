// Built only in a libc++ build: the libc++ it was compiled against is the one RUBRICA_LIBCXX names.
#include <gtest/gtest.h>

#include <cstddef>

TEST(LibcxxTest, CompiledAgainstTheNamedVersion) {
#ifdef _LIBCPP_VERSION
  // 14000 for libc++ 14, 190106 for libc++ 19.1.6: the major version's digits moved.
  const long versione =
      _LIBCPP_VERSION >= 100000 ? _LIBCPP_VERSION / 10000 : _LIBCPP_VERSION / 1000;
  EXPECT_EQ(versione, RUBRICA_LIBCXX);
#else
  FAIL() << "compiled against another standard library than libc++";
#endif
}
