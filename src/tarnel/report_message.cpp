// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/report_message.h"

#include <algorithm>

#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/msg_header.h"
#include "common/text.h"
#include "common/version.h"
#include "host/dos_dir.h"
#include "host/file_moves.h"
#include "host/file_writer.h"
#include "host/text_reader.h"
#include "host/dos_path.h"

std::uint32_t process_day(std::uint32_t days, std::time_t now) {
  static const std::uint32_t bit_of_weekday[7] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  std::tm local{};
  if (!localtime_r(&now, &local) || local.tm_wday < 0 || local.tm_wday > 6) return 0;
  return days & bit_of_weekday[local.tm_wday];
}

std::uint32_t time_data() { return static_cast<std::uint32_t>(std::time(nullptr)); }

void delete_report(const Config& cfg) { host::remove_file(host::resolve(cfg.OUTfile)); }

namespace {

msg_header report_header(const SystemFiles& sys, std::uint32_t now, std::uint32_t serial) {
  msg_header h;
  h.set_word(msg_header::origNode, sys.ADR.node);
  h.set_word(msg_header::destNode, sys.ADR.node);
  h.set_word(msg_header::origNet, sys.ADR.net);
  h.set_word(msg_header::destNet, sys.ADR.net);
  h.set_text(msg_header::fromUserName, 36, "Tarnel");
  h.set_text(msg_header::toUserName, 36, sys.USERname);  // a longer name is cut to 35
  h.set_text(msg_header::subject, 72, "Your Report about undescripted files");
  // Local: written on this system, which is what the tossers send.
  h.set_word(msg_header::Attribute, msg_header::kPrivate | msg_header::kLocal);
  // Editors sort and show messages by this text. Offset 176 and the MSGID carry the
  // serial: the same time, unless another message of ours took it already.
  h.set_text(msg_header::DateTime, 20, date_time(static_cast<std::time_t>(now)));
  h.set_dword(msg_header::fill, serial);
  return h;
}

}  // namespace

std::string report_line_for(std::string_view line, Charset board) {
  if (line.empty()) return std::string(line);
  switch (list::leading(line)) {
    case list::kBoxTop:
    case list::kBoxMiddle:
    case list::kBoxBottom: return list::box_line_for(line, board == Charset::Utf8);
    default: return std::string(line);
  }
}

std::vector<std::string> report_kludges(const SystemFiles& sys, const Config& cfg, std::uint32_t serial) {
  const Address& a = sys.ADR;
  std::string msgid = format("MSGID: %d:%d/%d", a.zone, a.net, a.node);
  msgid += a.point != 0 ? format(".%d ", a.point) : std::string(" ");
  msgid += format("%lx", static_cast<unsigned long>(serial));
  std::vector<std::string> out{msgid, format("PID: tarnel %s", version_number())};
  // The report file is in its set already (each area's lines converted into it).
  if (std::string chrs = chrs_kludge(cfg.area_sets().report()); !chrs.empty()) out.push_back(chrs);
  return out;
}

void for_each_report_piece(const Config& cfg, const std::function<void(const std::string&)>& piece) {
  host::TextReader report;
  if (!report.open(host::resolve(cfg.OUTfile)))
    fail(format("\n\nCannot open '%s' Report-File: %s\n", shown_path(cfg.OUTfile).c_str(),
                failure_reason(cfg.OUTfile, report.error()).c_str()));
  // Whole lines: a box line is put into the report's set as a whole.
  const Charset set = cfg.area_sets().report();
  std::string line;
  while (report.read_piece(line, std::string::npos)) {
    // A zero byte would end the message text for the sysop's reader.
    std::replace(line.begin(), line.end(), '\0', ' ');
    piece(report_line_for(line, set));
  }
  if (report.failed())
    fail(format("\n\nCannot read '%s' Report-File: %s\n", shown_path(cfg.OUTfile).c_str(),
                failure_reason(cfg.OUTfile, report.error()).c_str()));
}

int write_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now) {
  const NextMessage next = next_netmail_message(sys.NETMAILpath);
  int n = next.number;
  // Message numbers are 16-bit: above 32767 later runs would read a negative number.
  auto message_path = [&](int number) {
    if (number > 32767) fail(format("\nNo free message number left in %s\n\n", sys.NETMAILpath.c_str()));
    return next.path(sys.NETMAILpath, number);
  };
  std::string path = message_path(n);

  // The message is written under a temporary name and appears whole under its
  // number, so that the mailer never sends half of it.
  host::FileWriter msg;
  const std::string shown = shown_path(path);
  auto failure = [&](const char* what, int error) {
    return format("\n%s %s: %s\n\n", what, shown.c_str(), failure_reason(path, error).c_str());
  };
  // The netmail directory missing or not writable, a drive without its TARNEL_DRIVE_ variable.
  if (!msg.create_new(host::resolve(path))) fail(failure("Error opening File", msg.error()));
  sayf("\nWriting message %d", n);
  msg_header h = report_header(sys, now, msgid_serial(sys.NETMAILpath, sys.ADR, now));
  msg.raw(h.raw());

  const Address& a = sys.ADR;
  if (a.point != 0) {
    msg.text(format("\x01TOPT %d\n", a.point));
    msg.text(format("\x01" "FMPT %d\n", a.point));
  }
  for (const std::string& k : report_kludges(sys, cfg, h.dword(msg_header::fill))) msg.text("\x01" + k + "\n");
  for_each_report_piece(cfg, [&](const std::string& piece) { msg.text(piece); });
  if (!msg.commit()) fail(failure("Error writing", msg.error()));

  for (;;) {
    switch (msg.publish(host::resolve(path))) {
      case host::FileWriter::Publish::Done: return n;
      case host::FileWriter::Publish::Failed: fail(failure("Error writing", msg.error()));
      case host::FileWriter::Publish::Taken:
        // Another program took the number meanwhile: never overwrite its message.
        path = message_path(++n);
        sayf("\nWriting message %d", n);
        break;
    }
  }
}
