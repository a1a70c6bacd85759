// SPDX-License-Identifier: GPL-2.0-or-later
// Functions of 59 body lines beside braces that open no function.
namespace outer {
namespace {
// Holds functions of equal length in several forms, among braces that a line counter could mistake
// for the start or end of a body. Only the shape of the text matters here; the sums serve as
// filler. Each of the four function bodies has 60 lines between its braces, so adding or removing
// a line changes what the sample shows. The brace in this string and the one in the comment behind
// it belong to no block.
const char* kText = "{ not a brace";  // nor this }
// The raw string ends only at )x" and so holds }})" {{ as text. Read as an ordinary string it
// would end at the inner quote and leave two opening braces behind as code.
const char* kRaw = R"x(}})" {{)x";
const char kOpen = '{';
// Real braces this time, but they enclose an initializer list.
int table[] = {1, 2, 3};
/* } */
int free_function(int x) {
  x += 0;
  x += 1;
  x += 2;
  x += 3;
  x += 4;
  x += 5;
  x += 6;
  x += 7;
  x += 8;
  x += 9;
  x += 10;
  x += 11;
  x += 12;
  x += 13;
  x += 14;
  x += 15;
  x += 16;
  x += 17;
  x += 18;
  x += 19;
  x += 20;
  x += 21;
  x += 22;
  x += 23;
  x += 24;
  x += 25;
  x += 26;
  x += 27;
  x += 28;
  x += 29;
  x += 30;
  x += 31;
  x += 32;
  x += 33;
  x += 34;
  x += 35;
  x += 36;
  x += 37;
  x += 38;
  x += 39;
  x += 40;
  x += 41;
  x += 42;
  x += 43;
  x += 44;
  x += 45;
  x += 46;
  x += 47;
  x += 48;
  x += 49;
  x += 50;
  x += 51;
  x += 52;
  x += 53;
  x += 54;
  x += 55;
  x += 56;
  x += 57;
  x += 58;
  // The additions run from 0 to 58 and sum to 1711, so an argument of 1 returns 1712.
  return x;
}
}  // namespace
class Holder {
 public:
  // A brace pair directly behind a member name, with no parameter list before it.
  int v{0};
  // Here const stands between the parameter list and the opening brace.
  int member(int x) const {
    x += 0;
    x += 1;
    x += 2;
    x += 3;
    x += 4;
    x += 5;
    x += 6;
    x += 7;
    x += 8;
    x += 9;
    x += 10;
    x += 11;
    x += 12;
    x += 13;
    x += 14;
    x += 15;
    x += 16;
    x += 17;
    x += 18;
    x += 19;
    x += 20;
    x += 21;
    x += 22;
    x += 23;
    x += 24;
    x += 25;
    x += 26;
    x += 27;
    x += 28;
    x += 29;
    x += 30;
    x += 31;
    x += 32;
    x += 33;
    x += 34;
    x += 35;
    x += 36;
    x += 37;
    x += 38;
    x += 39;
    x += 40;
    x += 41;
    x += 42;
    x += 43;
    x += 44;
    x += 45;
    x += 46;
    x += 47;
    x += 48;
    x += 49;
    x += 50;
    x += 51;
    x += 52;
    x += 53;
    x += 54;
    x += 55;
    x += 56;
    x += 57;
    x += 58;
    return x;
  }
};
struct Built {
  // Has a parameter list but no body; the semicolon ends it.
  Built(int a);
  int a_;
  int b_;
};
// The braces of b_{a} come before the one that opens the body, so the first brace after the
// parameter list is not the body's.
Built::Built(int a) : a_(a), b_{a} {
  int x = 0;
  x += a;
  x += 0;
  x += 1;
  x += 2;
  x += 3;
  x += 4;
  x += 5;
  x += 6;
  x += 7;
  x += 8;
  x += 9;
  x += 10;
  x += 11;
  x += 12;
  x += 13;
  x += 14;
  x += 15;
  x += 16;
  x += 17;
  x += 18;
  x += 19;
  x += 20;
  x += 21;
  x += 22;
  x += 23;
  x += 24;
  x += 25;
  x += 26;
  x += 27;
  x += 28;
  x += 29;
  x += 30;
  x += 31;
  x += 32;
  x += 33;
  x += 34;
  x += 35;
  x += 36;
  x += 37;
  x += 38;
  x += 39;
  x += 40;
  x += 41;
  x += 42;
  x += 43;
  x += 44;
  x += 45;
  x += 46;
  x += 47;
  x += 48;
  x += 49;
  x += 50;
  x += 51;
  x += 52;
  x += 53;
  x += 54;
  x += 55;
  x += 56;
  x += 57;
}
// The return type stands between the parameter list and the opening brace.
auto trailing(int x) -> int {
  x += 0;
  x += 1;
  x += 2;
  x += 3;
  x += 4;
  x += 5;
  x += 6;
  x += 7;
  x += 8;
  x += 9;
  x += 10;
  x += 11;
  x += 12;
  x += 13;
  x += 14;
  x += 15;
  x += 16;
  x += 17;
  x += 18;
  x += 19;
  x += 20;
  x += 21;
  x += 22;
  x += 23;
  x += 24;
  x += 25;
  x += 26;
  x += 27;
  x += 28;
  x += 29;
  x += 30;
  x += 31;
  x += 32;
  x += 33;
  x += 34;
  x += 35;
  x += 36;
  x += 37;
  x += 38;
  x += 39;
  x += 40;
  x += 41;
  x += 42;
  x += 43;
  x += 44;
  x += 45;
  x += 46;
  x += 47;
  x += 48;
  x += 49;
  x += 50;
  x += 51;
  x += 52;
  x += 53;
  x += 54;
  x += 55;
  x += 56;
  x += 57;
  x += 58;
  return x;
}
// An enumeration whose head has parentheses is no function.
enum class Wide : decltype(sizeof(0)) {
  // The 70 enumerators take more lines than any function body here, so mistaking this block for a
  // function would make it the longest one.
  kValue0,
  kValue1,
  kValue2,
  kValue3,
  kValue4,
  kValue5,
  kValue6,
  kValue7,
  kValue8,
  kValue9,
  kValue10,
  kValue11,
  kValue12,
  kValue13,
  kValue14,
  kValue15,
  kValue16,
  kValue17,
  kValue18,
  kValue19,
  kValue20,
  kValue21,
  kValue22,
  kValue23,
  kValue24,
  kValue25,
  kValue26,
  kValue27,
  kValue28,
  kValue29,
  kValue30,
  kValue31,
  kValue32,
  kValue33,
  kValue34,
  kValue35,
  kValue36,
  kValue37,
  kValue38,
  kValue39,
  kValue40,
  kValue41,
  kValue42,
  kValue43,
  kValue44,
  kValue45,
  kValue46,
  kValue47,
  kValue48,
  kValue49,
  kValue50,
  kValue51,
  kValue52,
  kValue53,
  kValue54,
  kValue55,
  kValue56,
  kValue57,
  kValue58,
  kValue59,
  kValue60,
  kValue61,
  kValue62,
  kValue63,
  kValue64,
  kValue65,
  kValue66,
  kValue67,
  kValue68,
  kValue69,
};
}  // namespace outer
