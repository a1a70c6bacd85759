// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_message.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/disk.h"

namespace base {

// Gives both kinds of message base their common ground: statuses, little-endian numbers,
// fixed-size text fields, wall-clock dates and file access. Operations on files return a Status
// that names the path and the reason, with errno put into words where the call failed. Dates meet
// in a count of seconds since 1970 without a zone, split into days and seconds of the day and
// turned to and from calendar dates by one pair of helpers. ReadFile reads directly from its
// descriptor, while WriteFile sends its changes through host::disk() and needs a successful open
// first.
std::string Status::text() const {
  if (ok()) return "";
  return path + ": " + reason;
}

Status ok() { return Status{}; }

Status lock_for_change(host::RecordLock& lock, const std::string& path, int wait_seconds) {
  if (lock.acquire(path, wait_seconds)) return ok();
  // Busy is told apart from other errors because InUse is the one outcome that
  // change_base_waiting() tries again.
  if (lock.busy()) return fail(Outcome::InUse, path, "in use: another program holds its lock");
  return fail(lock.error() == ENOENT ? Outcome::Missing : Outcome::Failed, path,
              std::string("cannot be locked: ") + std::strerror(lock.error()));
}

Status fail(Outcome outcome, std::string path, std::string reason) {
  return Status{outcome, std::move(path), std::move(reason)};
}

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
  // Widened before the shift: a top byte of 0x80 or more shifted by 24 would not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::string field_text(const unsigned char* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  // A field without a terminator gives all its `size` bytes and no byte beyond them.
  return std::string(reinterpret_cast<const char*>(p), n);
}

void put_field(unsigned char* p, std::size_t size, std::string_view text) {
  // Clearing the whole field first removes older text and leaves the terminator; `size` must be at
  // least 1.
  std::memset(p, 0, size);
  std::memcpy(p, text.data(), text.size() < size ? text.size() : size - 1);
}

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so that a leap day falls at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: 19 April gives (153 * 1 + 2) / 5 + 18 = 49.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 1 March of year 0 and 1 January 1970.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing. On the era's last day, 146096, this is 145999 / 365 =
  // 399; without the last term it would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0: day 49 gives 247 / 153 = 1, April, and the next line gives day
  // 19.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace

std::int64_t from_dos(std::uint16_t date, std::uint16_t time) {
  unsigned day = date & 31, month = (date >> 5) & 15;
  const std::int64_t year = 1980 + (date >> 9);
  // A field out of its range (a zero date) is taken at its nearest valid value.
  if (day == 0) day = 1;
  // Month 0 would otherwise be counted as a month before January; a date word of 0 becomes 1
  // January 1980.
  if (month == 0) month = 1;
  if (month > 12) month = 12;
  const std::int64_t secs = ((time >> 11) & 31) * 3600 + ((time >> 5) & 63) * 60 + (time & 31) * 2;
  return days_from_civil(year, month, day) * 86400 + secs;
}

void to_dos(std::int64_t local, std::uint16_t& date, std::uint16_t& time) {
  // Rounds down before 1970 as well: second -1 is day -1 with 86399 seconds, not day 0 with a
  // negative time.
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  std::int64_t secs = local - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  if (y < 1980) y = 1980, m = 1, d = 1, secs = 0;  // DOS dates begin in 1980
  // The year has seven bits, so 1980 + 127 = 2107 is the last one that fits.
  if (y > 2107) y = 2107, m = 12, d = 31, secs = 86399;
  date = static_cast<std::uint16_t>((y - 1980) << 9 | m << 5 | d);
  // Seconds are kept in steps of two, so an odd second is lost: 59 is stored as 29 and read back
  // as 58.
  time = static_cast<std::uint16_t>((secs / 3600) << 11 | (secs / 60 % 60) << 5 | (secs % 60) / 2);
}

std::string fts_date(std::int64_t local) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  std::int64_t secs = local - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  char out[32];
  std::snprintf(out, sizeof out, "%02u %s %02d  %02d:%02d:%02d", d, months[m - 1], static_cast<int>(y % 100),
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return out;
}

std::int64_t local_seconds(std::time_t now) {
  struct tm t {};
  localtime_r(&now, &t);
  // The local clock fields are counted as if they were UTC, so the zone's offset stays in the
  // result: two hours east of UTC, `now` 0 gives 7200.
  return days_from_civil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) * 86400 +
         t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

ReadFile::~ReadFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status ReadFile::open(const std::string& path) {
  path_ = path;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the fstat below
  // then refuses it.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    if (errno == ENOENT) return fail(Outcome::Missing, path, "not there");
    return fail(Outcome::Failed, path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return fail(Outcome::Broken, path, "not a regular file");
  size_ = static_cast<std::uint64_t>(st.st_size);
  return ok();
}

Status ReadFile::read(std::uint64_t offset, void* data, std::size_t n) const {
  auto* p = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < n) {
    // pread may give fewer bytes than asked, so the loop goes on from `done`; the file position is
    // not used.
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fail(Outcome::Failed, path_, std::string("cannot be read: ") + std::strerror(errno));
    if (r == 0) return fail(Outcome::Broken, path_, "ends before its data");  // shrunk while open
    done += static_cast<std::size_t>(r);
  }
  return ok();
}

WriteFile::~WriteFile() {
  if (fd_ >= 0) host::disk().close(fd_);
}

Status WriteFile::open(const std::string& path, bool create) {
  path_ = path;
  // With O_EXCL a name already taken fails with EEXIST; O_NOFOLLOW makes a link as the last part
  // of the path fail with ELOOP.
  const int flags = O_RDWR | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0);
  fd_ = host::disk().open(path, flags, 0664);
  if (fd_ < 0) {
    if (errno == ENOENT) return fail(Outcome::Missing, path, "not there");
    if (errno == ELOOP) return fail(Outcome::Broken, path, "is a link, not the base's own file");
    return fail(Outcome::Failed, path, std::string("cannot be opened for writing: ") + std::strerror(errno));
  }
  return ok();
}

Status WriteFile::open_new(const std::string& path) {
  Status s = open(path, true);
  if (s.ok() || errno != EEXIST) return s;
  struct stat st;
  // lstat looks at the name itself, so a link to an empty file is not taken over.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) return open(path);
  return fail(Outcome::Broken, path, "is there already");
}

Status WriteFile::write(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0 || !host::disk().write_at(fd_, offset, data, n))
    return fail(Outcome::Failed, path_, std::string("cannot be written: ") + std::strerror(errno));
  return ok();
}

Status WriteFile::truncate(std::uint64_t size) {
  if (fd_ < 0 || !host::disk().truncate(fd_, size))
    return fail(Outcome::Failed, path_, std::string("cannot be truncated: ") + std::strerror(errno));
  return ok();
}

Status WriteFile::sync(std::string_view why) {
  if (fd_ < 0 || !host::disk().sync(fd_, why))
    return fail(Outcome::Failed, path_, std::string("cannot be synced: ") + std::strerror(errno));
  return ok();
}

Status WriteFile::close() {
  int fd = fd_;
  // Cleared before the close, so that the destructor does not close the descriptor again, even
  // after a failure.
  fd_ = -1;
  if (fd >= 0 && !host::disk().close(fd))
    return fail(Outcome::Failed, path_, std::string("cannot be closed: ") + std::strerror(errno));
  return ok();
}

}  // namespace base
