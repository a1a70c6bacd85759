// SPDX-License-Identifier: GPL-2.0-or-later
// DOS text files read as the DOS run-time library gave them: CR LF line ends
// and a Ctrl-Z end, or any line end for replies and settings.
//
// Every path here is a host path (see resolve() in dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class LineFilter;

// Reads a text file in pieces as fgets gives them: a piece ends after its line
// feed or when it holds `max` characters. Under the rules that take any line
// end, a piece's line end is always one "\n".
class TextReader {
 public:
  enum class Rules {
    Dos,      // CR bytes dropped, LF ends a line, Ctrl-Z ends the text
    Message,  // CR LF, bare LF and bare CR each end a line; Ctrl-Z and 0x00 end the text
    Lines,    // CR LF, bare LF and bare CR each end a line; Ctrl-Z ends the text, 0x00 is a byte
  };

  // What one read from the file takes in: large, as a board's file list is
  // read at the pace of the disk cache, and one system call per line of it
  // would show.
  static constexpr std::size_t kBufferSize = 1 << 18;

  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens a regular file (a directory does not open) and starts at byte `offset`.
  bool open(const std::string& path, Rules rules = Rules::Dos, std::uint64_t offset = 0);
  bool is_open() const { return fd_ >= 0; }
  void close();

  // The next piece into `piece`; false at the end of the text. A `max` of
  // std::string::npos gives whole lines.
  bool read_piece(std::string& piece, std::size_t max);
  // The same piece as read_piece() gives, as a view that lasts until the next
  // read: a line that lies whole in the reader's buffer and ends in CR LF or
  // LF alone is given where it stands, without a copy; any other comes through `spill`.
  bool read_line(std::string_view& line, std::string& spill, std::size_t max);
  // Passes over the lines ahead that a search for `filter`'s texts can leave
  // unread (see LineFilter), so that read_line() next gives the first line
  // that may be one the search wants, or a line read() would give unchanged
  // anyway. Passes over nothing but whole lines of the buffer, none after
  // the end of the text; under Rules::Dos and at the start of a line only
  // (after whole lines), else it passes over nothing.
  // With `count`, gives how many lines it passed over (else 0: a search
  // that shows no count does not pay for one).
  std::size_t skip_lines(const LineFilter& filter, bool count = false);
  // The longest line that a reader of lists, replies and settings takes:
  // a longer one is cut there, for the memory of a line follows its length.
  static constexpr std::size_t kLongestLine = 64 * 1024;
  // From here on, a line longer than `longest` characters is cut there,
  // whatever the pieces it is asked for in: the piece that reaches the
  // longest is given with the line's end ("\n", or nothing when the text
  // ends in it), and the rest of that line is passed over without being
  // kept. 0, the start, cuts nothing (a files.bbs is never cut: its lines
  // are written back).
  void cut_lines_at(std::size_t longest) { longest_ = longest; }
  // True when the piece last given was cut so.
  bool cut() const { return cut_; }
  // What open() found at the path when it was no regular file.
  enum class Kind { File, Directory, Fifo, Device, Socket };
  Kind kind() const { return kind_; }
  // True when the text ended because the disk failed, not at the end of the file.
  bool failed() const { return failed_; }
  // Why open() or the reading failed: an error number for error_text().
  int error() const { return error_; }
  // The same in words ("Is a directory"); empty when nothing failed.
  std::string error_text() const;

 private:
  int next_byte();  // -1 at the end of the file
  // Passes over the bytes up to and including the next line end; false when
  // the text ends first.
  bool pass_over_rest_of_line();
  bool read_plain(std::string& piece, std::size_t max);  // read_piece() without the cut

  int fd_ = -1;
  Rules rules_ = Rules::Dos;
  bool ended_ = false;
  bool after_cr_ = false;
  bool failed_ = false;
  bool cut_ = false;
  std::size_t longest_ = 0;    // 0: no line is cut
  std::size_t in_line_ = 0;    // what earlier pieces gave of the line being read
  Kind kind_ = Kind::File;
  int error_ = 0;              // errno of the last failure
  std::uint64_t at_ = 0;       // the file offset of the byte behind the buffer
  char buffer_[kBufferSize];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace host
