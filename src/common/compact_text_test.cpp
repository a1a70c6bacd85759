// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/compact_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Whatever it is given, it gives back byte for byte, its zero bytes too;
// an empty text holds nothing.
TEST(CompactText, HoldsWhatItIsGiven) {
  for (std::string text : {std::string(), std::string("A"), std::string("C:\\Files\\Game.Zip"),
                           std::string("with\0zero", 9), std::string(5000, 'x')}) {
    CompactText held(text);
    EXPECT_EQ(held.view(), text);
    EXPECT_EQ(held.size(), text.size());
    EXPECT_EQ(held.empty(), text.empty());
    EXPECT_EQ(std::string(held), text);
    EXPECT_EQ(held.c_str()[text.size()], '\0');
  }
  EXPECT_STREQ(CompactText().c_str(), "");
}

// Copies are texts of their own; a moved one is left empty; a text can be
// given a part of itself.
TEST(CompactText, CopiesMovesAndItsOwnPart) {
  CompactText a("first text");
  CompactText b = a;
  b += ", longer";
  EXPECT_EQ(a, "first text");
  EXPECT_EQ(b, "first text, longer");
  CompactText c = std::move(b);
  EXPECT_TRUE(b.empty());  // NOLINT: what a move leaves is part of the promise
  EXPECT_EQ(c, "first text, longer");
  c = c.view().substr(6);
  EXPECT_EQ(c, "text, longer");
  a = c;
  a = a;  // NOLINT: assigned to itself it stays
  EXPECT_EQ(a, "text, longer");
  a += '\n';
  EXPECT_TRUE(a.ends_with('\n'));
  EXPECT_EQ(a.find('\n'), a.size() - 1);
  EXPECT_EQ(a.substr(0, 4), "text");
  a = "";
  EXPECT_TRUE(a.empty());
  a.clear();
  EXPECT_TRUE(a.empty());
}

// Copies share one block till one of them is given another text: the
// others keep theirs, and the last one to go frees it.
TEST(CompactText, CopiesShareTillOneChanges) {
  CompactText first("Utilities          \xBA");
  CompactText second = first;
  CompactText third;
  third = second;
  EXPECT_EQ(second.c_str(), first.c_str());  // one block
  EXPECT_EQ(third.c_str(), first.c_str());
  second += " more";
  third = "other";
  EXPECT_EQ(first, "Utilities          \xBA");
  EXPECT_EQ(second, "Utilities          \xBA more");
  EXPECT_EQ(third, "other");
  {
    CompactText gone = first;
    first = third;
    EXPECT_EQ(gone, "Utilities          \xBA");
  }
  EXPECT_EQ(first, "other");
  third.clear();
  EXPECT_EQ(first, "other");
}

TEST(CompactText, TakesAPointersRoom) { EXPECT_EQ(sizeof(CompactText), sizeof(void*)); }

}  // namespace
