// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/quoted.h"

#include <gtest/gtest.h>

namespace {

// In "a""b" the quotes at 2 and 3 pair up and the one at 5 is alone, which gives length 6. Three
// quotes in a row leave none to close the text.
TEST(Quoted, TheQuotedTextEndsAtItsFirstLoneQuote) {
  const struct {
    std::string_view text;
    std::optional<std::size_t> length;
    std::string inside;
  } cases[] = {
      {"\"/srv/my area\" My area", 14, "/srv/my area"},
      {"\"\"", 2, ""},
      {"\"\" rest", 2, ""},
      {"\"a\"\"b\"", 6, "a\"b"},
      {"\"\"\"\"", 4, "\""},
      {"\"a\"\"\"\"\" b", 7, "a\"\""},
      {"\"C:\\My Reports\\\"x", 16, "C:\\My Reports\\"},
      {"\"", std::nullopt, ""},
      {"\"\"\"", std::nullopt, ""},
      {"\"/srv/my area", std::nullopt, ""},
      {"\"a\"\"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(quoted_length(c.text), c.length);
    if (c.length) {
      // The rest behind the closing quote is cut off first, since unquoted() drops the last
      // character unseen.
      EXPECT_EQ(unquoted(c.text.substr(0, *c.length)), c.inside);
    }
  }
}

}  // namespace
