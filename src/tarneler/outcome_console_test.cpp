// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/outcome_console.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "captured_console.h"
#include "common/fatal.h"
#include "host/file_errors.h"

namespace {

// Each record in the words the console has always had for it.
TEST(OutcomeConsole, EachRecordInItsWords) {
  // One row: the record to say and the exact console output expected for it. The records are set
  // by field name, which C++ requires in the order of declaration, so a row has to keep that
  // order; a field left out keeps its default. words can be a plain pointer because the expected
  // texts are literals.
  struct Case {
    OutcomeRecord record;
    const char* words;
  };
  // Kinds whose words depend on more than the kind have several rows. JournalMovedAside comes with
  // and without what, which selects the second sentence. ReplyLeftUnread has a row for each phrase
  // of left_unread_because, and AreaPassedOver is the one that arrives there through the default
  // branch. Moved comes without a note, ending at "area 7", and with one, whose leading space is
  // part of the record. In the rows with two areas 4 is the source and 7 the target, so an
  // exchange of the two would show.
  const std::vector<Case> cases = {
      {{.kind = OutcomeKind::FinishingJournal, .what = "C:\\Fd\\Netmail\\3.Msg"},
       "\nFinishing the work of C:\\Fd\\Netmail\\3.Msg left by an interrupted run"},
      {{.kind = OutcomeKind::NoJournalToDrop, .path = "C:\\Fd\\Tarneler.Jnl"},
       "\nNo journal C:\\Fd\\Tarneler.Jnl - nothing to drop"},
      {{.kind = OutcomeKind::JournalMovedAside,
        .what = "C:\\Fd\\Netmail\\3.Msg",
        .path = "C:\\Fd\\Tarneler.Jnl",
        .target = "C:\\Fd\\Tarneler-20270105-003000.Jnl"},
       "\nThe journal C:\\Fd\\Tarneler.Jnl is moved aside to C:\\Fd\\Tarneler-20270105-003000.Jnl"
       "\nIt was for C:\\Fd\\Netmail\\3.Msg - look over its areas and run it again"},
      {{.kind = OutcomeKind::JournalMovedAside, .path = "C:\\Fd\\Tarneler.Jnl", .target = "C:\\Fd\\T-1.Jnl"},
       "\nThe journal C:\\Fd\\Tarneler.Jnl is moved aside to C:\\Fd\\T-1.Jnl"
       "\nWhat it was for cannot be read from it"},
      {{.kind = OutcomeKind::ReplyLeftUnread,
        .reason = OutcomeReason::AreaWithoutDirectory,
        .what = "C:\\Fd\\Netmail\\3.Msg"},
       "\nMessage C:\\Fd\\Netmail\\3.Msg has answers for an area without a directory - left unread"},
      {{.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::AreaPassedOver, .what = "C:\\Fd\\Netmail\\3.Msg"},
       "\nMessage C:\\Fd\\Netmail\\3.Msg has answers for an area passed over - left unread"},
      {{.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::NameRefused, .what = "C:\\Fd\\Netmail\\3.Msg"},
       "\nMessage C:\\Fd\\Netmail\\3.Msg has answers for names its area refuses - left unread"},
      {{.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::FileLeft, .what = "C:\\Fd\\Netmail\\3.Msg"},
       "\nMessage C:\\Fd\\Netmail\\3.Msg has answers for files that could not be moved or killed - left unread"},
      {{.kind = OutcomeKind::Killing, .area = 4, .name = "OLD.ZIP", .path = "C:\\Games\\Old.Zip"},
       "\nKilling file C:\\Games\\Old.Zip"},
      {{.kind = OutcomeKind::Killed, .area = 4, .name = "OLD.ZIP"}, "\nArea 4 OLD.ZIP: killed"},
      {{.kind = OutcomeKind::KillFailed, .area = 4, .name = "OLD.ZIP"},
       "\nFile 'OLD.ZIP' could not be killed in area 4 - its line stays"},
      {{.kind = OutcomeKind::Moving,
        .area = 4,
        .to_area = 7,
        .name = "GAME.ZIP",
        .path = "C:\\Games\\Game.Zip",
        .target = "C:\\Files\\Game.Zip"},
       "\nMoving C:\\Games\\Game.Zip to C:\\Files\\Game.Zip"},
      {{.kind = OutcomeKind::Moved, .area = 4, .to_area = 7, .name = "GAME.ZIP"}, "\nArea 4 GAME.ZIP: moved to area 7"},
      {{.kind = OutcomeKind::Moved,
        .area = 4,
        .to_area = 7,
        .name = "GAME.ZIP",
        .note = " (1 character not in CP437 written as '?')"},
       "\nArea 4 GAME.ZIP: moved to area 7 (1 character not in CP437 written as '?')"},
      {{.kind = OutcomeKind::MoveFailed, .area = 4, .to_area = 7, .name = "GAME.ZIP"},
       "\nFile 'GAME.ZIP' could not be moved to area 7 - its line stays in area 4"},
      {{.kind = OutcomeKind::BothKept, .area = 4, .to_area = 7, .name = "GAME.ZIP"},
       "\nFile 'GAME.ZIP' in area 7 is not the copy of area 4's - both kept"},
      {{.kind = OutcomeKind::UpdatingFromMoves}, "\nUpdating Files.Bbs from moved files"},
      {{.kind = OutcomeKind::Saving, .path = "C:\\Games\\Files.Bbs"}, "\nSaving C:\\Games\\Files.Bbs back to disk\n"},
      {{.kind = OutcomeKind::ReplyKilled, .what = "C:\\Fd\\Netmail\\3.Msg"}, "\nKill C:\\Fd\\Netmail\\3.Msg"},
      {{.kind = OutcomeKind::ReadingList, .path = "C:\\Games\\Files.Bbs"}, "\nReading C:\\Games\\Files.Bbs"},
      {{.kind = OutcomeKind::MakingNewList, .path = "C:\\Games\\Files.Bbs"},
       "\nCannot open C:\\Games\\Files.Bbs\nMaking a new one"},
      {{.kind = OutcomeKind::DirectoryPassedOver, .area = 4, .name = "ADIR"},
       "\n'ADIR' in area 4 is a directory - passed over"},
      {{.kind = OutcomeKind::ReceiptWouldBeWritten, .name = "Sam Sysop", .target = "1:234/5.7"},
       "\nA receipt to Sam Sysop at 1:234/5.7 would be written"},
      {{.kind = OutcomeKind::ReceiptWritten, .name = "Sam Sysop", .path = "C:\\Fd\\Netmail\\9.Msg", .target = "1:234/5"},
       "\nReceipt to Sam Sysop at 1:234/5 written as C:\\Fd\\Netmail\\9.Msg"},
      {{.kind = OutcomeKind::BaseReplyGone, .what = "/srv/msg/NETMAIL message 4", .path = "/srv/msg/NETMAIL"},
       "\nMessage /srv/msg/NETMAIL message 4 is no longer in the message base /srv/msg/NETMAIL - nothing of it is "
       "written"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so that the output compared below holds this record's words and
    // nothing from the row before.
    CapturedConsole console;
    ConsoleOutcomes words;
    // Goes through the sink that the drivers use and not straight to say_outcome, so the row also
    // covers the forwarding in ConsoleOutcomes.
    words.note(c.record);
    // The whole output is compared, line breaks included: Saving must end with one, while Killed
    // must not.
    EXPECT_EQ(console.out(), c.words);
  }
}

// A stop ends the run with the failure text of old; no stop ends nothing.
TEST(OutcomeConsole, AStopEndsTheRunWithItsText) {
  // Here the expected text is a std::string, because some rows are joined at run time from the
  // system's error words; a pointer into such a temporary would be invalid once the table is
  // built.
  struct Case {
    Stop stop;
    std::string text;
  };
  // The wording for an error number differs between systems, so the expected text asks the same
  // function as the code under test. It is kept in a variable because three rows need it.
  const std::string no_space = host::error_text(ENOSPC);
  // Most rows fill a Stop by position: reason, path, error number, then the place looked for. The
  // two ListNotRead rows show what the fourth value does: with it, " - looked for at
  // /srv/bbs/GAMES/Files.Bbs" stands between the system's words and the closing line break.
  // OutOfMemory and NoListOpened need no path, as their texts are fixed. The message base rows
  // name their fields in order to reach detail, which takes the place of the system's words. Rows
  // without an error number belong to reasons whose text does not print one.
  const std::vector<Case> cases = {
      {{StopReason::JournalNotRead, "C:\\Fd\\Tarneler.Jnl"}, "\nCannot read the journal C:\\Fd\\Tarneler.Jnl"},
      {{StopReason::JournalDamaged, "C:\\Fd\\Tarneler.Jnl"},
       "\nThe journal C:\\Fd\\Tarneler.Jnl is damaged - nothing of it is done"},
      {{StopReason::JournalNotMovedAside, "C:\\Fd\\Tarneler.Jnl"},
       "\nCannot move the journal C:\\Fd\\Tarneler.Jnl aside"},
      {{StopReason::JournalNotWritten, "C:\\Fd\\Tarneler.Jnl", ENOSPC},
       "\nCannot write the journal C:\\Fd\\Tarneler.Jnl: " + no_space + "\n"},
      {{StopReason::JournalNotRemoved, "C:\\Fd\\Tarneler.Jnl"}, "\nCannot remove the journal C:\\Fd\\Tarneler.Jnl"},
      {{StopReason::DirectoryNotWritten, "C:\\Bbs\\Files\\Games\\", EIO},
       "\nCannot write the directory C:\\Bbs\\Files\\Games\\: " + host::error_text(EIO) + "\n"},
      {{StopReason::ListNotRead, "C:\\Games\\Files.Bbs", EISDIR},
       "\ncannot read C:\\Games\\Files.Bbs: " + host::error_text(EISDIR) + "\n"},
      {{StopReason::ListNotRead, "C:\\Games\\Files.Bbs", ENOENT, "/srv/bbs/GAMES/Files.Bbs"},
       "\ncannot read C:\\Games\\Files.Bbs: " + host::error_text(ENOENT) +
           " - looked for at /srv/bbs/GAMES/Files.Bbs\n"},
      {{StopReason::ListNotWritten, "C:\\Games\\Files.Bbs", ENOSPC},
       "\ncannot write C:\\Games\\Files.Bbs: " + no_space + "\n"},
      {{StopReason::ListKeepsChanging, "C:\\Games\\Files.Bbs"},
       "\nC:\\Games\\Files.Bbs changes while it is written - try later"},
      {{StopReason::ReplyNotRead, "C:\\Fd\\Netmail\\3.Msg"}, "\nError reading 'C:\\Fd\\Netmail\\3.Msg'"},
      {{StopReason::ReplyNotOpened, "C:\\Fd\\Netmail\\3.Msg", EACCES},
       "\nError opening 'C:\\Fd\\Netmail\\3.Msg': " + host::error_text(EACCES)},
      {{StopReason::ReplyNotWritten, "C:\\Fd\\Netmail\\3.Msg", EIO},
       "\nError writing 'C:\\Fd\\Netmail\\3.Msg': " + host::error_text(EIO)},
      {{StopReason::ReplyNotKilled, "C:\\Fd\\Netmail\\3.Msg"}, "\nError writing 'C:\\Fd\\Netmail\\3.Msg'"},
      {{StopReason::ReceiptNotWritten, "/srv/fd/netmail/4.msg", ENOSPC},
       "\ncannot write /srv/fd/netmail/4.msg: " + no_space + "\n"},
      {{StopReason::NoMessageNumberLeft, "C:\\FD\\NETMAIL\\"},
       "\nNo free message number left in C:\\FD\\NETMAIL\\\n\n"},
      {{StopReason::OutOfMemory}, kOutOfMemory},
      {{StopReason::NoListOpened}, "\nNothing found in List(s) - no list could be opened\n"},
      {{.reason = StopReason::BaseInUse, .path = "/srv/msg/NETMAIL"},
       "\nThe message base /srv/msg/NETMAIL is in use - try later"},
      {{.reason = StopReason::BaseReplyNotWritten, .path = "/srv/msg/NETMAIL message 4",
        .detail = "/srv/msg/NETMAIL.jhr: cannot be written: No space left on device"},
       "\nError writing '/srv/msg/NETMAIL message 4': /srv/msg/NETMAIL.jhr: cannot be written: No space left on device"},
      {{.reason = StopReason::BaseReceiptNotWritten, .path = "/srv/msg/NETMAIL",
        .detail = "/srv/msg/NETMAIL.sqd: is a link, not the base's own file"},
       "\nCannot write the receipt into the message base /srv/msg/NETMAIL: /srv/msg/NETMAIL.sqd: is a link, not the "
       "base's own file"},
  };
  for (const Case& c : cases) {
    // The text is checked by itself first, so that wrong words can be told from a wrong way of
    // ending the run.
    EXPECT_EQ(stop_text(c.stop), c.text);
    try {
      end_on(c.stop);
      // Reached only when end_on returns, which it must not do for a set reason. The failure is
      // recorded and the loop goes on with the next row; without this line a stop that ended
      // nothing would pass unnoticed.
      ADD_FAILURE() << "not ended: " << c.text;
    } catch (const Fatal& f) {
      // The exception must carry the text unchanged, since it is what remains of the Stop once the
      // run is being ended. Only Fatal is caught, so an exception of another type does not count
      // as a proper end.
      EXPECT_EQ(f.text, c.text);
    }
  }
  // A default Stop has no reason and tests false, so end_on must return normally. This covers the
  // path taken after work that went well, which the table does not contain.
  EXPECT_NO_THROW(end_on(Stop{}));
}

}  // namespace
