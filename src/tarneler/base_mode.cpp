// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/base_mode.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "common/base_access.h"
#include "common/console.h"
#include "common/message_base.h"
#include "common/msg_header.h"
#include "common/text.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/record_lock.h"
#include "tarneler/apply/base_receipt.h"
#include "tarneler/apply/reply_mark.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"
#include "tarneler/reply/reply_parser.h"

namespace {

// The point a TOPT control line names, read as in a stored message; 0 without one.
std::uint16_t topt_point(const BaseMessage& m) {
  MessageAddresses a;
  for (const std::string& k : m.kludges)
    if (std::string_view(k).substr(0, 4) == "TOPT") take_control_line(k, a);
  return a.to.point;
}

// "/srv/ftn/msg/NETMAIL message 12": the base and the number an editor shows.
std::string message_name(const std::string& shown_base, const base::Listed& l) {
  return format("%s message %u", shown_base.c_str(), l.number);
}

// The reply's text as the parser takes a stored message's body: its control
// lines first, then its lines (CR, LF or CR LF each end one).
EntryList parse_base_reply(const BaseMessage& m, Charset board, ReplyNotes& notes, const std::string& what) {
  ConsoleOutcomes console;
  ReplyParser parser(board, what, console);
  for (const std::string& k : m.kludges) parser.line("\x01" + k);
  std::string_view text(m.text);
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) end = text.size();
    // A line as long as a .msg reply's longest, the rest of it passed over.
    parser.line(text.substr(0, std::min(end, host::TextReader::kLongestLine)));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  EntryList work = parser.finish();
  notes = parser.notes();
  return work;
}

struct Found {
  base::MessageRef ref;
  std::string what;
};

// The base read under its lock, so that a tosser's change is not met
// halfway; the lock goes when `lock` does, before anything is written.
base::Status open_locked(base::MessageBase& b, const std::string& shown_base, host::RecordLock& lock) {
  const base::Status s =
      change_base_waiting(shown_base, [&](int wait) { return base::lock_for_change(lock, b.files()[0], wait); });
  if (s.outcome == base::Outcome::InUse) refuse_base(shown_base, s);
  return s.ok() ? b.open() : s;
}

void process_base_message(const Found& reply, const std::string& base_host, const std::string& shown_base,
                          TarnelerRun& run) {
  base::MessageBase b(run.cfg.netmail_kind, base_host);
  base::Listed l;
  base::Status s;
  {
    host::RecordLock lock;
    s = open_locked(b, shown_base, lock);
    if (s.ok()) s = b.find(reply.ref, l);
  }
  if (!s.ok()) {
    sayf("\nMessage %s cannot be read again: %s - passed over", reply.what.c_str(), s.text().c_str());
    run.passed_over = true;
    return;
  }
  sayf("\nProcessing Message '%s'", reply.what.c_str());
  say("\n");
  ReplyNotes notes;
  EntryList work = parse_base_reply(l.message, run.cfg.charset, notes, reply.what);
  if (work.empty()) {
    sayf("\nNothing to do in %s - left unread", reply.what.c_str());
    return;
  }
  ApplyContext how{run.journal, reply.what, "", run.opts.killmessage, run.opts.dry_run,
                   ContinuationRule{run.cfg.continuation_marks}, std::move(notes), {}};
  how.passed_over = &run.passed_over;
  how.base_reply = BaseReply{run.cfg.netmail_kind, base_host, shown_base, l.ref};
  ConsoleOutcomes console;
  if (run.cfg.receipt)
    if (std::optional<ReceiptOrder> order = order_base_receipt(l.message, run.sys, reply.what, console))
      how.receipt = receipt_order_text(*order);
  how.outcomes = &console;
  // A reply is one unit of work: each directory it looks into is read once.
  host::DirectoryCache unit(host::DirectoryCache::Reach::Directories);
  end_on(process_files_bbs(std::move(work), run.sys.files_ra, how).stop);
}

}  // namespace

ReplySelection select_base_reply(const BaseMessage& m, const Address& own, std::string_view password) {
  // Without a password anybody's message to Tarnel would be applied.
  if (password.empty() || !equal_ignoring_case(m.to, kReplyAddressee) || m.received) return ReplySelection::NoReply;
  if (m.dest.net != own.net || m.dest.node != own.node) return ReplySelection::NoReply;
  if (m.dest.zone != 0 && own.zone != 0 && m.dest.zone != own.zone) return ReplySelection::NoReply;
  // A system that is no point takes the message whatever point it names, as in a *.msg directory.
  const std::uint16_t point = m.dest.point != 0 ? m.dest.point : topt_point(m);
  if (own.point != 0 && point != own.point) return ReplySelection::NoReply;
  return equal_ignoring_case(m.subject, password) ? ReplySelection::Reply : ReplySelection::OtherSubject;
}

bool search_base(TarnelerRun& run) {
  const std::string base_host = host::resolve(run.cfg.netmail_base);
  const std::string shown_base = shown(shown_path(run.cfg.netmail_base));
  base::MessageBase b(run.cfg.netmail_kind, base_host);
  host::RecordLock lock;
  base::Status s = open_locked(b, shown_base, lock);
  auto passed_over = [&](const base::Status& why) {
    sayf("\nThe message base %s is passed over: %s", shown_base.c_str(), why.text().c_str());
    return false;
  };
  if (!s.ok()) return passed_over(s);
  // Its mark would be refused after the reply's changes were made: a base
  // file that is a link is passed over before anything of it is applied.
  for (const std::string& file : b.files())
    if (struct stat st; lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return passed_over(base::fail(base::Outcome::Broken, file, "is a symbolic link, not the base's own file"));
  // The replies first, by how the base names them stably; each is read
  // again when its turn comes, as the changes before it may move it.
  std::vector<Found> replies;
  for (std::size_t i = 0; i < b.size(); ++i) {
    base::Listed l;
    s = b.read(i, l);
    if (s.outcome == base::Outcome::Gone) continue;  // an empty place of a JAM index
    if (!s.ok()) return passed_over(s);
    if (l.deleted) continue;
    const std::string what = message_name(shown_base, l);
    progress(format("\rMessage %s         ", what.c_str()));
    const ReplySelection selection = select_base_reply(l.message, run.sys.ADR, run.cfg.password);
    if (selection == ReplySelection::OtherSubject)
      sayf("\nMessage %s to Tarnel: its subject is not the password - passed over\n", what.c_str());
    if (selection == ReplySelection::Reply) replies.push_back(Found{l.ref, what});
  }
  lock.release();
  for (const Found& reply : replies) process_base_message(reply, base_host, shown_base, run);
  return true;
}
