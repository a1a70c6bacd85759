// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/file_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "host/attributes.h"
#include "host/disk.h"
#include "host/link_way.h"
#include "host/temp_files.h"

namespace host {
namespace {

mode_t current_umask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::replace(const std::string& link_or_path) {
  abandon();
  error_ = 0;
  // A link is followed only to a file beside it: the file is replaced there,
  // in its own directory, and the link stays. One that leads elsewhere (a
  // system file, another area, a name not yet there) is never written through.
  const LinkWay way = where_link_leads(link_or_path);
  if (way.loop) return fail_with(ELOOP);
  if (way.link && !way.beside) return fail_with(kLinkLeadsOut);
  const std::string path = way.link ? way.file : link_or_path;
  struct stat st;
  mode_t mode = 0666 & ~current_umask();
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) return fail_with(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail_with(EINVAL);
    // As on DOS, a read-only file is not written over, whoever runs the program.
    if (!(st.st_mode & S_IWUSR)) return fail_with(EACCES);
    mode = st.st_mode & 07777;
  }
  fd_ = make_temp_beside(path, mode, temp_);
  if (fd_ < 0) return fail_with(errno);
  // The new file belongs to whoever owned the old one (a run as root must not
  // take a board user's files away from him); only root can do this, and
  // for anyone else the owner is the same already.
  if (existed && disk().set_owner(fd_, st.st_uid, st.st_gid)) disk().set_mode(fd_, mode);
  target_ = path;
  replacing_ = true;
  ok_ = true;
  return true;
}

bool FileWriter::create_new(const std::string& beside) {
  abandon();
  error_ = 0;
  fd_ = make_temp_beside(beside, 0666 & ~current_umask(), temp_);
  if (fd_ < 0) return fail_with(errno);
  target_.clear();
  replacing_ = false;
  ok_ = true;
  return true;
}

FileWriter::Publish FileWriter::publish(const std::string& target) {
  if (!committed_ || temp_.empty()) return Publish::Failed;
  // A hard link takes the name only when it is free, and whole at once.
  if (int e = disk().link(temp_, target); e != 0) {
    if (e == EEXIST) return Publish::Taken;
    // File systems without hard links (FAT): a rename that refuses to replace.
    if (int r = disk().rename_noreplace(temp_, target); r != 0) {
      if (r == EEXIST) return Publish::Taken;
      error_ = r;
      return Publish::Failed;
    }
    forget_temporary(temp_);
    temp_.clear();
  }
  abandon();  // the temporary name goes; the file stays under `target`
  committed_ = false;
  // The message is there for the mailer once its name is on the disk.
  return sync_directory_of(target, "a new message's name") ? Publish::Done : Publish::Failed;
}

void FileWriter::put(const char* data, std::size_t n) {
  pending_.append(data, n);
  if (pending_.size() >= (1u << 16)) flush();
}

bool FileWriter::fail_with(int error) {
  if (error_ == 0) error_ = error;  // the first failure is the reason
  return false;
}

bool FileWriter::flush() {
  if (fd_ < 0) return ok_ = false;
  if (!pending_.empty() && !disk().write(fd_, pending_.data(), pending_.size())) ok_ = fail_with(errno);
  pending_.clear();
  return ok_;
}

void FileWriter::text(std::string_view s) {
  // A report holds hundreds of thousands of lines: their ends are searched for, not stepped to.
  for (std::size_t lf; (lf = s.find('\n')) != std::string_view::npos; s.remove_prefix(lf + 1)) {
    put(s.data(), lf);
    put("\r\n", 2);
  }
  put(s.data(), s.size());
}

void FileWriter::raw(std::string_view s) { put(s.data(), s.size()); }

bool FileWriter::prepare() {
  if (committed_) return true;
  if (fd_ < 0) return false;
  bool good = flush() && (disk().sync(fd_, "a new file's text before it takes its name") || fail_with(errno));
  good = (disk().close(fd_) || fail_with(errno)) && good;
  fd_ = -1;
  pending_.clear();
  if (!good) {
    drop_temp(temp_);
    temp_.clear();
    return false;
  }
  committed_ = true;
  return true;
}

bool FileWriter::put_in_place() {
  if (!committed_ || !replacing_ || temp_.empty()) return false;
  int renamed = disk().rename(temp_, target_);
  bool good = renamed == 0 || fail_with(renamed);
  if (!good) {
    drop_temp(temp_);
  } else {
    forget_temporary(temp_);
    // The new text is not the file's before its name is on the disk.
    good = sync_directory_of(target_, "a replaced file's name") || fail_with(errno);
  }
  temp_.clear();
  committed_ = false;
  return good;
}

bool FileWriter::commit() {
  if (!prepare()) return false;
  return !replacing_ || put_in_place();  // a create_new() file is named by publish()
}

void FileWriter::abandon() {
  if (fd_ >= 0) disk().close(fd_);
  fd_ = -1;
  committed_ = false;
  if (!temp_.empty()) drop_temp(temp_);
  temp_.clear();
  pending_.clear();
}

int replace_error(const std::string& path, bool probe) {
  if (probe) {
    FileWriter out;
    if (out.replace(path)) return 0;
    return out.error() != 0 ? out.error() : EINVAL;
  }
  const LinkWay way = where_link_leads(path);
  if (way.loop) return ELOOP;
  if (way.link && !way.beside) return kLinkLeadsOut;
  const Attributes a = attributes(path);
  if (a.exists && a.directory) return EISDIR;
  if (a.exists && a.read_only) return EACCES;
  if (path.find('/') == std::string::npos) return 0;
  const Attributes dir = attributes(directory_part(path));
  if (!dir.exists) return ENOENT;
  return dir.directory ? 0 : ENOTDIR;
}
bool append_synced(const std::string& path, std::string_view bytes) {
  // The file of that name itself: a link put there meanwhile is not written through.
  int fd = disk().open(path, O_WRONLY | O_APPEND | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  bool good = disk().write(fd, bytes.data(), bytes.size()) && disk().sync(fd, "a tail appended behind a new text");
  return disk().close(fd) && good;
}

}  // namespace host
