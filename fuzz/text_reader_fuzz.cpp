// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS text reader against a plain byte-by-byte reading of the same rules.
//
// The input steers where its text lands in the file: after a filler that ends
// close to the reader's 64 KB buffer edge, so that lines, CR LF pairs and
// Ctrl-Z fall across it; and with which piece sizes the text is read.
//
// Input: rules/filler byte, two bytes of shift, an offset byte, four piece
// size bytes, then the text.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/text_reader.h"

namespace {

using Rules = host::TextReader::Rules;
using fuzz::kWhole;

constexpr std::size_t kBufferEdge = 1 << 16;

// Piece sizes the programs use, whole lines, and sizes around the buffer.
constexpr std::size_t kNotableSizes[] = {kWhole, 99, 118, 254, kBufferEdge - 1, kBufferEdge,
                                         kBufferEdge + 1, 2 * kBufferEdge, 1, 2, 3, 4, 5, 6, 7, 8};

std::size_t piece_size(std::uint8_t b) { return b < 240 ? std::size_t(b) + 1 : kNotableSizes[b - 240]; }

// Letters without a line end, read as one piece, then `tail` bytes of lines
// of `width` letters and CR LF (no line ends for width 0): `size` bytes in all.
std::string filler(std::size_t size, std::size_t tail, std::size_t width) {
  std::string out(size - tail, 'f');
  for (std::size_t i = 0; i < tail; ++i) {
    const std::size_t col = width ? i % (width + 2) : 0;
    out += !width || col < width ? char('a' + i % 26) : col == width ? '\r' : '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Steering in(data, size);
  const std::uint8_t kind = in.byte();
  const Rules rules = kind & 1 ? Rules::Message : in.byte() & 1 ? Rules::Lines : Rules::Dos;
  const std::size_t width = (kind >> 1) % 4 == 0 ? 0 : (kind >> 3) + 1;
  const std::size_t shift = in.word();
  const std::uint8_t offset_byte = in.byte();
  const std::size_t offset = offset_byte < 128 ? 0 : offset_byte;  // the reply body starts at 190
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 4; ++i) sizes.push_back(piece_size(in.byte()));
  const std::string_view text = in.rest();

  // The text begins up to its own length plus 64 bytes before the buffer edge.
  // Reading the run of letters before it in one piece keeps each run short.
  const std::size_t before_edge = std::min(shift % (text.size() + 64 + 1), kBufferEdge);
  const std::size_t fill = kBufferEdge - before_edge;
  const std::size_t tail = std::min(fill, std::size_t(256));
  std::string file(offset, '\xFF');
  file += filler(fill, tail, width);
  file += text;

  const std::string path = fuzz::write_input("text", file);
  host::TextReader reader;
  fuzz::expect(reader.open(path, rules, offset), "the file does not open");
  unlink(path.c_str());

  std::string piece;
  if (fill > tail) {
    fuzz::expect(reader.read_piece(piece, fill - tail) && piece == std::string(fill - tail, 'f'),
                 "the run of letters is not read as one piece");
  }
  const std::string logical = fuzz::logical_text(std::string_view(file).substr(offset + fill - tail), rules);
  const std::vector<std::string> want = fuzz::cut_into_pieces(logical, sizes);
  // Each piece is read one way or the other, as the kind byte's top bits choose.
  std::string spill;
  std::string_view view;
  for (std::size_t n = 0; n < want.size(); ++n) {
    if ((kind >> (4 + n % 4)) & 1) {
      fuzz::expect(reader.read_line(view, spill, sizes[n % sizes.size()]), "the text ends too early");
      fuzz::expect(view == want[n], "a line given in place differs from the plain reading");
      continue;
    }
    fuzz::expect(reader.read_piece(piece, sizes[n % sizes.size()]), "the text ends too early");
    fuzz::expect(piece == want[n], "a piece differs from the plain reading");
  }
  fuzz::expect(!reader.read_piece(piece, sizes[want.size() % sizes.size()]), "a piece behind the end of the text");
  fuzz::expect(piece.empty(), "the piece at the end is not empty");
  fuzz::expect(!reader.read_piece(piece, kWhole), "the text goes on after its end");
  fuzz::expect(!reader.failed(), "a read error where the disk is fine");
  return 0;
}
