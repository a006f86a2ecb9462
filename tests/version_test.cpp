#include <algorithm>
#include <gtest/gtest.h>

#include "ferrowick/version.h"

TEST(Version, IsDottedTriple) {
  const std::string& v = ferrowick::version();
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
}
