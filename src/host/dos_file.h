// Files as the DOS run-time library gave them: text files with CR LF line ends
// and a Ctrl-Z end, raw binary files, and files that are replaced whole.
//
// Every path here is a host path (see resolve() in dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Reasons of the programs' own, beside the system's error numbers: a file is
// rewritten through a symbolic link only when the link leads to a file in
// its own directory, and bytes are written in place through no link at all.
inline constexpr int kLinkLeadsOut = 0x10001;
inline constexpr int kSymbolicLink = 0x10002;

// The system's text for an error number that error() below gives ("No such
// file or directory"); "unknown error" for 0.
std::string error_text(int error);
// True for the error of a path whose file or one of whose directories does not exist.
bool is_not_found(int error);

// The texts a search over a long list looks for, case ignored as
// starts_ignoring_case() ignores it. TextReader::skip_lines() passes over the
// lines that, as read_line() gives them, begin with a byte below 0x80 and hold
// none of the texts anywhere; every other line is given.
// A board's list has millions of lines and only a few are wanted: the lines
// are not looked at one by one, the buffer is searched for the texts, each
// by two of its bytes first (the rarest-looking ones).
class LineFilter {
 public:
  // With more texts than this, or an empty one, no line is passed over.
  static constexpr std::size_t kMaxTexts = 16;
  explicit LineFilter(const std::vector<std::string_view>& texts);
  // For tests: false keeps the search to the processor's base instructions.
  static void allow_wide_scan(bool allow);

 private:
  friend class TextReader;
  struct Text {
    std::string upper;           // the text, its letters upper-cased
    std::size_t first, second;   // the offsets of the two bytes compared first
  };
  // The start of the first line in [begin, end) that cannot be passed over,
  // `begin` being a line's start; a line not whole before `end` is never
  // passed over.
  const char* stop_in(const char* begin, const char* end) const;

  std::vector<Text> texts_;
  std::size_t longest_ = 0;
  bool all_ = false;  // every line may hold a text
};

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

// Writes a file whose every write is checked. The file is written beside its
// target under a hidden temporary name and only takes its place when it is
// complete, so that nobody ever sees half of it: replace() puts it over the old
// file at commit(); create_new() puts it under a name that is still free at
// publish(), never over another file.
class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();  // abandons an uncommitted file

  // The target is replaced at commit(). A target that is a symbolic link
  // stays one: the file it leads to is replaced, beside itself, when that
  // file is in the link's own directory; a link that leads anywhere else is
  // never written through (error() is kLinkLeadsOut; ELOOP for a loop).
  bool replace(const std::string& path);
  bool create_new(const std::string& beside);  // written beside `beside`, placed by publish()

  void text(std::string_view s);  // DOS text: every LF becomes CR LF
  void raw(std::string_view s);
  bool ok() const { return ok_; }

  // Flushes to disk and, for replace(), puts the file in place; false when
  // anything failed (the temporary file is then gone). The same as
  // prepare() and then put_in_place().
  bool commit();
  // The file whole on the disk under its temporary name, the target not yet
  // touched: what must be written is known to fit before anything changes.
  bool prepare();
  // After prepare() of a replace() file: the file takes the target's place,
  // and its name is synced to the disk.
  bool put_in_place();
  // After commit() of a create_new() file: gives it the name `target`.
  enum class Publish { Done, Taken, Failed };
  Publish publish(const std::string& target);
  // Removes what was written; the target (for replace()) stays as it was.
  void abandon();
  // Why replace(), create_new(), a write, commit() or publish() failed: the
  // first failure's error number, for error_text().
  int error() const { return error_; }
  // The file replace() writes: its target, or the file beside it that the
  // target's link leads to.
  const std::string& target() const { return target_; }

 private:
  void put(const char* data, std::size_t n);
  bool flush();
  bool fail_with(int error);  // keeps the first reason; false

  int fd_ = -1;
  int error_ = 0;
  bool ok_ = true;
  bool replacing_ = false;
  bool committed_ = false;
  std::string target_;
  std::string temp_;
  std::string pending_;
};

// Appends raw bytes to a file and syncs them; false when anything failed,
// also when `path` is a symbolic link.
bool append_synced(const std::string& path, std::string_view bytes);

// Attributes as DOS shows them.
struct Attributes {
  bool exists = false;
  bool directory = false;
  bool hidden = false;     // the name begins with '.'
  bool read_only = false;  // the owner-write bit is clear
};
Attributes attributes(const std::string& path);

// True when something of that name exists on the host (a file, a directory,
// anything); a dangling link counts as existing.
bool name_exists(const std::string& path);

// Up to `max` bytes from the start of a regular file; nothing when it cannot
// be opened or read, with the error number in `error` when it is given.
std::optional<std::string> read_raw(const std::string& path, std::size_t max, int* error = nullptr);

// A regular file opened with open()'s `flags` (a FIFO or a device of that name
// neither blocks nor opens); -1 when it cannot be opened, with errno set
// (EISDIR for a directory). The caller closes it.
int open_regular(const std::string& path, int flags);
// Up to `max` bytes from the file position of `fd`, which is closed then;
// nothing when `fd` is -1 or reading fails, with errno set.
std::optional<std::string> read_start_and_close(int fd, std::size_t max);

// A file opened for reading and writing raw bytes at given offsets. As on DOS,
// a read-only file does not open for writing, whoever runs the program; nor
// does a symbolic link (error() is kSymbolicLink), wherever it leads.
class RawFile {
 public:
  RawFile() = default;
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  ~RawFile();
  bool open(const std::string& path, bool for_writing);
  std::size_t read_at(std::uint64_t offset, void* data, std::size_t n);
  bool write_at(std::uint64_t offset, const void* data, std::size_t n);
  bool close();  // false when the data could not be flushed to disk
  // The descriptor while it is open, else -1 (for stamp_of_open(), whatever
  // name the file has meanwhile).
  int descriptor() const { return fd_; }
  // Why open(), write_at() or close() failed, for error_text().
  int error() const { return error_; }

 private:
  int fd_ = -1;
  bool written_ = false;
  int error_ = 0;
};

// The programs' own temporary files (written by FileWriter and move_file):
// ".NAME.tarnel-tmp-" and six letters or digits, NAME being the target's
// name. No other name has this form.
bool is_temporary_name(std::string_view name);

// Removes the programs' temporary files that a killed run left in the
// directory `host_dir` (not below it): regular files whose name is a
// temporary name, nothing else. Gives the number removed. Only safe while no
// other run can be writing there (with the run lock held).
int remove_stale_temporaries(const std::string& host_dir);
// The same for the temporary files of the one file `host_path` (its
// earlier runs' leftovers): safe while its writer's lock is held.
int remove_stale_temporaries_of(const std::string& host_path);

// 0 when replace() could write a file at `path`, else why not (an error
// number for error_text()). With `probe` a temporary file is made beside it
// and removed again, so that an unwritable directory is found as well.
int replace_error(const std::string& path, bool probe);

// Deletes a file; never a directory nor a read-only file. True when it is gone.
bool remove_file(const std::string& path);

// True when both paths name one existing file on the host.
bool same_file(const std::string& a, const std::string& b);

// Moves a file to `target`, replacing a file of that name. Renames on one file
// system (the caller syncs both directories before it relies on the move);
// otherwise copies to a temporary name beside the target, syncs it, renames
// it into place, syncs the target's directory and then deletes the source.
// The move is done only when the source is gone: when it cannot be deleted,
// the copy is deleted again. On failure the source is where it was and
// nothing is left in the target directory.
// A source that is a symbolic link moves as a link, never as the content it
// points to: renamed when its text still reaches that file from the target,
// else made anew in the target with the file's path from the root.
bool move_file(const std::string& source, const std::string& target);

// A move that never replaces a file, in two halves, so that a unit of work
// can put many files in and sync each directory once before any source goes.
// put_copy() gives the file the name `target` as well: a hard link on one
// file system, else a copy written beside the target under a temporary name,
// synced, and linked (or renamed without replacing) into place. A link moves
// as a link, made anew when its text would not reach its file from the
// target. The source stays, except where one file system makes no hard link
// (`source_gone`): there the file is renamed without replacing, its new name
// synced at once. `Taken`: something of that name is there, and it is left
// as it is.
struct PutCopy {
  enum class Result { Done, Taken, Failed } result = Result::Failed;
  std::uint64_t device = 0, inode = 0;  // what `target` names now (not following a link)
  std::uint64_t source_device = 0, source_inode = 0;  // what `source` named
  // Renamed, where no second name could be made: the source is gone already.
  bool source_gone = false;
};
PutCopy put_copy(const std::string& source, const std::string& target);

// True when `path` names this very entry still (not following a link).
bool is_entry(const std::string& path, std::uint64_t device, std::uint64_t inode);

// True when `target` is `source`'s copy: the same file, or both regular
// files of one size and the same bytes.
bool holds_copy_of(const std::string& target, const std::string& source);

}  // namespace host
