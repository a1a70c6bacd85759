// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/file_name.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules for a file name and its written form in a list line. The first test takes each
// name through both kinds of area; the second writes a name and reads it back with different text
// behind it; the third covers quotes that open no quoted field and so stay part of the first word.
TEST(FileName, ALongNameAreaTakesAnySingleNameADosAreaItsOwn) {
  // One name at the limit of 255 bytes and one just past it.
  const std::string longest(255, 'n'), too_long(256, 'n');
  const struct {
    std::string name;
    std::optional<std::string> as_long, as_dos;
  } cases[] = {
      {"NEWUTIL.ZIP", std::nullopt, std::nullopt},
      {"TEMPERATURE_SYSTEM.INO", std::nullopt, "is longer than a DOS name"},
      {"na\xC3\xAFve\xE2\x80\x93x.txt", std::nullopt, "is longer than a DOS name"},
      {"my file.zip", std::nullopt, "holds a blank, which no DOS name holds"},
      {"a\"b.zip", std::nullopt, std::nullopt},
      {"back\\slash", "is not a plain file name", "is not a plain file name"},
      {"C:NAME", std::nullopt, "is not a plain file name"},
      {longest, std::nullopt, "is longer than a DOS name"},
      {too_long, "is longer than 255 bytes", "is longer than a DOS name"},
      {"", "is not a plain file name", "is not a plain file name"},
      {".", "is not a plain file name", "is not a plain file name"},
      {"..", "is not a plain file name", "is not a plain file name"},
      {"../x.zip", "is not a plain file name", "is not a plain file name"},
      {"a/b", "is not a plain file name", "is not a plain file name"},
      {"new\nline", "holds a control byte", "holds a control byte"},
      {std::string("nul\0l", 5), "holds a control byte", "holds a control byte"},
      {"del\x7F", "holds a control byte", "holds a control byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(name_refusal(c.name, true), c.as_long);
    // The length is tested before the blank: "my file.zip" has 11 bytes and is refused for its
    // blank, while longer names are refused for their length.
    EXPECT_EQ(name_refusal(c.name, false), c.as_dos);
    EXPECT_EQ(is_dos_name(c.name), !c.as_dos.has_value());
  }
}

// A quote alone becomes four: the opening one, the inner one doubled and the closing one.
TEST(FileName, ANameWithABlankOrAQuoteIsWrittenQuotedAndReadBack) {
  const struct {
    std::string name, written;
  } cases[] = {
      {"NEWUTIL.ZIP", "NEWUTIL.ZIP"},
      {"my file.zip", "\"my file.zip\""},
      {"a\"b.zip", "\"a\"\"b.zip\""},
      {"\"", "\"\"\"\""},
      {"\"quoted\"", "\"\"\"quoted\"\"\""},
      {"_config.yml", "_config.yml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_name(c.name), c.written);
    // The end of the line and each byte that may follow a name; none of them may change the length
    // or the name read back.
    for (const std::string& behind : {std::string(), std::string(" A description"), std::string("\n"),
                                      std::string("\tx")}) {
      const std::string line = c.written + behind;
      EXPECT_EQ(name_field_length(line), c.written.size());
      EXPECT_EQ(leading_name(line), c.name);
    }
  }
}

// Two quotes with nothing between them name no file, so they are read as a plain word.
TEST(FileName, AQuoteThatOpensNoFieldIsPartOfTheFirstWord) {
  const struct {
    std::string line, name;
    bool quoted;
  } cases[] = {
      {"\"_config.yml\" Jekyll primary configuration file.", "_config.yml", true},
      {"\"open ended", "\"open", false},
      {"\"glued\"x rest", "\"glued\"x", false},
      {"\"\" empty", "\"\"", false},
      {"plain\"quote rest", "plain\"quote", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(leading_name(c.line), c.name);
    EXPECT_EQ(begins_with_quoted_name(c.line), c.quoted);
  }
}

}  // namespace
