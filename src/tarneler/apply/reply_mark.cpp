// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/reply_mark.h"

#include "tarneler/apply/outcome.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/disk.h"
#include "host/file_moves.h"

bool open_for_marking(host::RawFile& file, const std::string& path, const std::string& host_path,
                      msg_header& header) {
  if (!file.open(host_path, true)) return false;
  if (file.read_at(0, header.bytes.data(), msg_header::kSize) < msg_header::kSize)
    stop_run(Stop{StopReason::ReplyNotRead, path});
  return true;
}

void mark_reply_received(const std::string& path, const std::string& host_path, bool kill, bool dry_run,
                         OutcomeSink& outcomes) {
  if (!dry_run) {
    host::RawFile file;
    msg_header header;
    if (!open_for_marking(file, path, host_path, header)) {
      // Finishing an interrupted run that had deleted it under -K already.
      if (!host::name_exists(host_path)) return;
      stop_run(failed_on(StopReason::ReplyNotOpened, path, file.error()));
    }
    // Set rather than flipped: finishing an interrupted run may find it set already.
    header.set_word(msg_header::Attribute, header.word(msg_header::Attribute) | msg_header::kReceived);
    std::string_view bytes = header.raw();
    if (!file.write_at(0, bytes.data(), bytes.size()) || !file.close())
      stop_run(failed_on(StopReason::ReplyNotWritten, path, file.error()));
  }
  if (kill) {
    outcomes.note({.kind = OutcomeKind::ReplyKilled, .what = path});
    // Gone for certain before the journal goes, or it comes back after a power cut.
    if (!dry_run && host::remove_file(host_path) && !host::sync_directory_of(host_path, "a killed reply's name"))
      stop_run(Stop{StopReason::ReplyNotKilled, path});
  }
}
