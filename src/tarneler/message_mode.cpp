// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/message_mode.h"

#include <cstring>
#include <utility>

#include "common/banner.h"
#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_dir.h"
#include "host/disk.h"
#include "host/raw_file.h"
#include "host/text_reader.h"
#include "host/dos_name_cache.h"
#include "host/file_stamp.h"
#include "tarneler/apply/reply_mark.h"
#include "tarneler/base_mode.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/reply/reply_parser.h"
#include "tarneler/apply/receipt.h"
#include "tarneler/outcome_console.h"

namespace {

constexpr char kControl = 0x01;
// The first lines of a body are taken as control lines also without their
// 0x01, as editors that show the control lines may leave them.
constexpr int kBareControlLines = 3;

// A reply without the zero byte that ends a stored message's text, changed a
// moment ago: the tosser may be writing it still.
bool may_be_unfinished(const host::FileStamp& stamp, const std::string& host_path, std::time_t now) {
  if (host::holds_zero_byte(host_path, msg_header::kSize)) return false;
  // A time ahead of the clock counts as a moment ago too.
  const std::time_t age = now - stamp.modified();
  return age < kStillWritingSeconds && age > -kStillWritingSeconds;
}

// A reply that does not open for marking (read-only, gone): which, and why.
[[noreturn]] void cannot_open(const std::string& path, const host::RawFile& file) {
  fail(format("\nError opening '%s': %s", path.c_str(), failure_reason(path, file.error()).c_str()));
}

void passed_over_as_unfinished(const std::string& path) {
  sayf("\nMessage %s is still being written - passed over", path.c_str());
}

}  // namespace

MessageAddresses message_addresses(const msg_header& header, const std::string& host_path) {
  MessageAddresses a = header_addresses(header);
  host::TextReader body;
  if (!body.open(host_path, host::TextReader::Rules::Message, msg_header::kSize)) return a;
  std::string piece;
  bool line_begins = true;  // a long line comes in pieces
  for (int n = 0; body.read_piece(piece, kReplyPiece);) {
    const bool whole = line_begins && piece.ends_with('\n');
    const bool early = line_begins && n++ < kBareControlLines;
    line_begins = piece.ends_with('\n');
    if (!whole) continue;  // a control line is short and ends with its line end
    std::string_view line(piece);
    line.remove_suffix(1);
    if (!line.empty() && line.front() == kControl) line.remove_prefix(1);
    else if (!early) continue;
    take_control_line(line, a);
  }
  return a;
}

ReplySelection select_reply(const msg_header& header, const std::string& host_path, const Address& own,
                            std::string_view password) {
  // Without a password anybody's message to Tarnel would be applied.
  if (password.empty()) return ReplySelection::NoReply;
  if (!equal_ignoring_case(header.text(msg_header::toUserName, 36), kReplyAddressee)) return ReplySelection::NoReply;
  const std::uint32_t M = header.word(msg_header::Attribute);
  if (M & msg_header::kReceived) return ReplySelection::NoReply;
  if (header.word(msg_header::destNet) != own.net || header.word(msg_header::destNode) != own.node)
    return ReplySelection::NoReply;
  const MessageAddresses a = message_addresses(header, host_path);
  if (a.intl && (a.to.zone != own.zone || a.to.net != own.net || a.to.node != own.node))
    return ReplySelection::NoReply;
  // A system that is no point takes the message whatever its TOPT says, as it always has.
  if (own.point != 0 && a.to.point != own.point) return ReplySelection::NoReply;
  return equal_ignoring_case(header.text(msg_header::subject, 72), password) ? ReplySelection::Reply
                                                                              : ReplySelection::OtherSubject;
}

bool is_reply(const msg_header& header, const std::string& host_path, const Address& own,
              std::string_view password) {
  return select_reply(header, host_path, own, password) == ReplySelection::Reply;
}

void process_message(const std::string& path, const std::string& host_path, TarnelerRun& run) {
  const host::FileStamp before = host::stamp_of(host_path);
  if (may_be_unfinished(before, host_path, run.now())) return passed_over_as_unfinished(path);
  sayf("\nProcessing Message '%s'", path.c_str());
  msg_header header;
  {
    // A reply that could not be marked received must not be applied.
    host::RawFile file;
    bool opened = false;
    end_on(until_stopped([&] { opened = open_for_marking(file, path, host_path, header); }));
    if (!opened) cannot_open(path, file);
  }
  host::TextReader body;
  if (!body.open(host_path, host::TextReader::Rules::Message, msg_header::kSize))
    fail(format("\nError opening '%s': %s", path.c_str(), failure_reason(path, body.error()).c_str()));
  say("\n");
  ConsoleOutcomes console;
  ParsedReply parsed = parse_reply_text(body, run.cfg.area_sets(), path, console);
  end_on(parsed.stop);
  EntryList& work = parsed.work;
  const std::optional<Charset>& named = parsed.named;
  body.close();
  // What was read may be half of what is there now.
  if (host::stamp_of(host_path) != before) return passed_over_as_unfinished(path);
  if (work.empty()) {
    // Perhaps the sysop's editor wrote it in a form not understood: it stays for him to see.
    sayf("\nNothing to do in %s - left unread", path.c_str());
    return;
  }
  ApplyContext how{run.journal,     path, host_path, run.opts.killmessage, run.opts.dry_run,
                   ContinuationRule{run.cfg.continuation_marks}, std::move(parsed.notes), {}};
  how.passed_over = &run.passed_over;
  run.new_lists.lf_setting = run.cfg.new_lists_lf;
  how.new_lists = &run.new_lists;
  how.outcomes = &console;
  if (run.cfg.receipt) {
    // A sender no receipt can reach gets none; the reply is applied all the same.
    if (std::optional<ReceiptOrder> order =
            order_receipt(header, host_path, run.sys, message_addresses(header, host_path), path, console)) {
      // Written in the set the sender's editor wrote in, else the board's.
      order->charset = named.value_or(run.cfg.charset);
      order->board = run.cfg.charset;
      how.receipt = receipt_order_text(*order);
    }
  }
  // A reply is one unit of work: each directory it looks into (an area's, the
  // parent of many areas side by side) is read once, and read again for the
  // next reply, which may find other files.
  host::DirectoryCache unit(host::DirectoryCache::Reach::Directories);
  end_on(process_files_bbs(std::move(work), run.sys.files_ra, how).stop);
}

bool search_messages(TarnelerRun& run) {
  const std::string& netmail = run.sys.NETMAILpath;
  // By message number, so that replies touching one file apply in the order written.
  bool readable = true;
  int error = 0;
  const auto messages = host::find_files(netmail + "*.MSG", host::Search::OrdinaryFiles, &readable, &error);
  // A mistyped or unmounted netmail directory is no empty one.
  if (!readable)
    fail(format("\nCannot read the netmail directory %s: %s", shown(netmail).c_str(),
                failure_reason(netmail, error).c_str()));
  bool all_read = true;
  for (const host::FoundEntry& found : messages) {
    // The name as shown on the console; other systems' mail tools chose it.
    const std::string path = shown(netmail + found.name);
    progress(format("\rMessage %s         ", path.c_str()));
    std::optional<std::string> head = host::read_raw(found.host_path, msg_header::kSize);
    // A tosser's broken file must not keep every reply behind it from being applied.
    if (!head || head->size() < msg_header::kSize) {
      sayf("\nMessage %s cannot be read - passed over", path.c_str());
      all_read = false;
      continue;
    }
    msg_header header;
    std::memcpy(header.bytes.data(), head->data(), msg_header::kSize);
    const ReplySelection selection = select_reply(header, found.host_path, run.sys.ADR, run.cfg.password);
    if (selection == ReplySelection::OtherSubject) {
      // The editor's "Re: ..." or a mistyped password; the password itself is not shown.
      // The line break keeps the line from being overwritten by the next message's.
      sayf("\nMessage %s to Tarnel: its subject is not the password - passed over\n", path.c_str());
      continue;
    }
    if (selection != ReplySelection::Reply) continue;
    // Marking it would write outside the netmail directory, and -K would delete only the link.
    if (found.link) {
      sayf("\nMessage %s is a symbolic link - passed over", path.c_str());
      continue;
    }
    process_message(path, found.host_path, run);
  }
  return all_read;
}

int run_message_mode(TarnelerRun& run) {
  const Address& a = run.sys.ADR;
  sayf("\nSearching for Mail to TARNEL on %u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  say("\n");
  const bool all_read = run.cfg.netmail_kind == NetmailKind::Msg ? search_messages(run) : search_base(run);
  // A message passed over as unreadable, or an area passed over, is a failure the calling batch file must see.
  return end_run(Program::Tarneler, "\nprocess complete", all_read && !run.passed_over ? 0 : 2);
}
