// The FILE_ID.DIZ or DESC.SDI at the top of an archive, read without
// unpacking anything else.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// No more of a DIZ member is read than this; the rest is ignored.
constexpr std::size_t kDizReadLimit = 64 * 1024;

enum class DizOutcome {
  Found,       // the text is in `text`
  None,        // an archive without either at its top level
  Missing,     // no such file
  NotArchive,  // no archive format that is read here
  Encrypted,   // the member (or the archive's list) cannot be read without a password
  Damaged,     // corrupt or cut short
  TooLarge,    // a compressed tar that unpacks to more than is searched, an ARJ DIZ too large to unpack
  NeedsArj,    // an ARJ description packed in a way only the arj program reads, and no arj program
};

struct DizRead {
  DizOutcome outcome = DizOutcome::None;
  std::string text;  // raw bytes, at most kDizReadLimit
};

// True when this build reads archives through libarchive.
bool archive_support_built();

// Which description member `name` is: 1 = FILE_ID.DIZ, 2 = DESC.SDI, 0 =
// neither (any case; a name with a directory, or "..", is not at the top; a
// leading "./" is).
int diz_member_kind(std::string_view name);

// Reads the descriptions of archives one after another, in memory it keeps
// from one to the next. ARJ archives (found by their first bytes, whatever the
// name) are read here; only a member packed in a way that is not read here is
// unpacked by the `arj` program at `arj` (nothing = not installed).
class DizReader {
 public:
  explicit DizReader(std::optional<std::string> arj);
  ~DizReader();
  DizReader(const DizReader&) = delete;
  DizReader& operator=(const DizReader&) = delete;

  // The description of the archive at the host path `file`.
  DizRead read(const std::string& file);

 private:
  struct Scratch;
  std::optional<std::string> arj_;
  std::unique_ptr<Scratch> scratch_;
};

// The same for one archive.
DizRead read_archive_diz(const std::string& file, const std::optional<std::string>& arj);
