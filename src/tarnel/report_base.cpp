// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/report_base.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "common/base_access.h"
#include "common/console.h"
#include "common/jam_base.h"
#include "common/squish_base.h"
#include "common/text.h"
#include "host/dos_path.h"
#include "tarnel/report_message.h"

namespace {

constexpr const char* kSubject = "Your Report about undescripted files";

}  // namespace

std::optional<std::uint32_t> report_serial_of(const BaseMessage& m, const Address& own) {
  if (!equal_ignoring_case(m.from, "Tarnel") || m.orig.net != own.net || m.orig.node != own.node) return std::nullopt;
  for (const std::string& k : m.kludges) {
    if (!k.starts_with("MSGID:")) continue;
    const std::size_t blank = k.find_last_of(' ');
    if (blank == std::string::npos) return std::nullopt;
    std::uint32_t v = 0;
    std::size_t digits = 0;
    for (char c : std::string_view(k).substr(blank + 1)) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0 || ++digits > 8) return std::nullopt;
      v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return digits ? std::optional<std::uint32_t>(v) : std::nullopt;
  }
  return std::nullopt;
}

namespace {

// The serials of our messages in an open base, read one message at a time.
template <class Base, class Message>
std::vector<std::uint32_t> serials_in(const Base& b, const Address& own) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    Message m;
    if (!b.read(i, m).ok()) continue;
    if (auto s = report_serial_of(m, own)) out.push_back(*s);
  }
  return out;
}

// A base is new while its header file (the one whose signature makes the
// others a base, and the one made last) is not there, or is still empty.
bool is_new(const std::string& header_file) {
  struct stat st;
  if (::lstat(header_file.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

// Makes the base when it is new; a failure ends the run.
template <class Create>
void make_if_new(const std::string& header_file, const std::string& shown, Create&& create) {
  if (!is_new(header_file)) return;
  sayf("\nCreating the message base %s", shown.c_str());
  if (base::Status s = create(); !s.ok()) refuse_base(shown, s);
}

// The base's path on this host: its directories found as DOS finds them
// (ignoring case), its files named as the tossers on Linux name them. A base
// whose header file has its extension in another case ("NETMAIL.JHR") would
// be passed by for a second, new base beside it: it is refused.
std::string host_base_path(const std::string& base, const char* header_ext, const std::string& shown) {
  const std::string header = host::resolve(base + header_ext);
  const std::size_t n = std::string_view(header_ext).size();
  if (header.size() < n || header.compare(header.size() - n, n, header_ext) != 0)
    refuse_base(shown, base::fail(base::Outcome::Broken, header,
                                  std::string("its files are not named with ") + header_ext + " as a base's are"));
  return header.substr(0, header.size() - n);
}

}  // namespace

std::uint32_t next_serial(std::uint32_t now, const std::vector<std::uint32_t>& serials) {
  std::uint32_t serial = now;
  // One that wrapped round to 0 would repeat the oldest serials.
  for (std::uint32_t theirs : serials)
    if (theirs >= serial && theirs != 0xFFFFFFFFu) serial = theirs + 1;
  return serial;
}

BaseMessage report_base_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now, std::uint32_t serial) {
  BaseMessage m;
  m.from = "Tarnel";
  m.to = sys.USERname;
  m.subject = kSubject;
  m.orig = sys.ADR;
  m.dest = sys.ADR;
  m.written = base::local_seconds(static_cast<std::time_t>(now));
  m.is_private = true;
  m.local = true;  // written on this system: what the tosser exports
  m.kludges = report_kludges(sys, cfg, serial);
  for_each_report_piece(cfg, [&](const std::string& piece) {
    for (char c : piece) m.text += c == '\n' ? '\r' : c;
  });
  return m;
}

namespace {

// The report appended to an open (or new) base of either kind; gives the
// base's message number of it, `number_of` the base read again after it.
template <class Base, class Message, class Number>
int append_report(Base& b, const SystemFiles& sys, const Config& cfg, std::uint32_t now, const std::string& shown,
                  Number&& number_of) {
  // The serials are read without the lock: a base seen half-changed gives
  // fewer of them, never a wrong one, and the append checks the base again
  // under the lock before it writes.
  std::vector<std::uint32_t> serials;
  if (b.open().ok()) serials = serials_in<Base, Message>(b, sys.ADR);
  const BaseMessage m = report_base_message(sys, cfg, now, next_serial(now, serials));
  base::Status s = change_base_waiting(shown, [&](int wait) { return b.append(m, wait); });
  if (!s.ok()) refuse_base(shown, s);
  const int n = number_of(b);
  sayf("\nWriting message %d", n);
  return n;
}

}  // namespace

int write_base_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now) {
  const std::string shown = shown_path(cfg.netmail_base);
  const std::string path =
      host_base_path(cfg.netmail_base, cfg.netmail_kind == NetmailKind::Jam ? ".jhr" : ".sqd", shown);
  sayf("\nWriting the report into the message base %s", shown.c_str());
  if (cfg.netmail_kind == NetmailKind::Jam) {
    jam::Base b(path);
    make_if_new(b.jhr(), shown, [&] { return jam::Base::create(path, base::local_seconds(now)); });
    // Appended under the lock and read again before it was let go: the last message is ours.
    return append_report<jam::Base, jam::Message>(b, sys, cfg, now, shown, [](const jam::Base& base) {
      return static_cast<int>(base.base_number() + base.size() - 1);
    });
  }
  squish::Base b(path);
  make_if_new(b.sqd(), shown, [&] { return squish::Base::create(path); });
  return append_report<squish::Base, squish::Message>(b, sys, cfg, now, shown,
                                                      [](const squish::Base& base) { return static_cast<int>(base.size()); });
}
