// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/archive_diz.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "archive_writer.h"
#include "host/archive_access.h"
#include "diz_outcome_name.h"
#include "test_support.h"

namespace {

// Checks which description, or which outcome, comes back for an archive file, mostly through
// read_of, which folds a result into one string so that a single comparison covers both outcome
// and text. The archives come from the fixtures under kData, or are built in a TempDir by
// archive_of or the arj program; some are then cut short or have a byte changed, to reach the
// failure paths. The cases within TARNEL_HAVE_LIBARCHIVE need that library; the ARJ cases and the
// files that are no archive hold without it.
const std::string kDiz = "Disk editor for DOS\r\n  sectors and FATs\r\n";  // the fixtures' FILE_ID.DIZ
const std::string kData = TEST_DATA_DIR;

std::optional<std::string> arj_program() { return host::find_program("arj"); }

// "Found:<text>" or the outcome's name, for readable comparisons.
std::string read_of(const std::string& file, const std::optional<std::string>& arj = arj_program()) {
  // The prefix keeps an empty description apart from a missing one: an empty FILE_ID.DIZ gives
  // "Found:", an archive without any gives "None".
  DizRead r = read_archive_diz(file, arj);
  return r.outcome == DizOutcome::Found ? "Found:" + r.text : outcome_name(r.outcome);
}

// Kind 1 is FILE_ID.DIZ, 2 is DESC.SDI, 0 is anything else. Only leading "./" pairs are dropped
// before the whole name is compared, so "./FILE_ID.DIZ" matches, while "../FILE_ID.DIZ" does not
// begin with "./" and stays as it is.
TEST(ArchiveDiz, MemberNamesAtTheTopInAnyCase) {
  struct {
    const char* name;
    int kind;
  } cases[] = {{"FILE_ID.DIZ", 1}, {"file_id.diz", 1}, {"File_Id.Diz", 1}, {"./FILE_ID.DIZ", 1},
               {"DESC.SDI", 2},    {"desc.sdi", 2},    {"docs/FILE_ID.DIZ", 0}, {"docs\\FILE_ID.DIZ", 0},
               {"../FILE_ID.DIZ", 0}, {"/FILE_ID.DIZ", 0}, {"FILE_ID.DIZ/", 0}, {"FILE_ID.DIZ.BAK", 0},
               {"FILE_ID", 0},     {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(diz_member_kind(c.name), c.kind) << c.name;
}

TEST(ArchiveDiz, FixturesOfEachFormat) {
  // Made with arj, 7z, zip and by hand (tests/data/make_fixtures.*); each also
  // holds docs/FILE_ID.DIZ, which is not the top level's.
  ASSERT_TRUE(arj_program()) << "the arj program (Debian package arj) is needed";
  EXPECT_EQ(read_of(kData + "/DISKED.ARJ"), "Found:" + kDiz);
  // ARJ files take their own branch in DizReader::read, before libarchive is considered, so these
  // two expectations stand outside the #ifdef.
  EXPECT_EQ(read_of(kData + "/GARBLED.ARJ"), "Encrypted");
#ifdef TARNEL_HAVE_LIBARCHIVE
  for (const char* name : {"DISKED.LZH", "DISKED.RAR", "DISKED.7Z"})
    EXPECT_EQ(read_of(kData + "/" + name), "Found:" + kDiz) << name;
  EXPECT_EQ(read_of(kData + "/LOCKED.ZIP"), "Encrypted");
  // With no member names to go by, the answer has to come from the scan's failure path, which asks
  // libarchive about encryption before it settles on Damaged.
  EXPECT_EQ(read_of(kData + "/LOCKED.7Z"), "Encrypted");  // its list of names is encrypted too
#endif
}

TEST(ArchiveDiz, ArjNamedLikeAZipOrDamaged) {
  TempDir dir;
  write_file(dir / "DISKED.ZIP", read_file(kData + "/DISKED.ARJ"));  // told by its first bytes
  EXPECT_EQ(read_of(dir / "DISKED.ZIP"), "Found:" + kDiz);
  EXPECT_EQ(read_of(kData + "/DISKED.ARJ", std::nullopt), "Found:" + kDiz);  // read here, without arj
  EXPECT_EQ(read_of(kData + "/DISKED.ARJ", "/bin/false"), "Found:" + kDiz);  // arj is not started
  EXPECT_EQ(read_of(kData + "/GARBLED.ARJ", std::nullopt), "Encrypted");
  const std::string arj = read_file(kData + "/DISKED.ARJ");
  write_file(dir / "CUT.ARJ", arj.substr(0, arj.size() - 60));  // README.TXT cut, behind the DIZ
  EXPECT_EQ(read_of(dir / "CUT.ARJ"), "Found:" + kDiz);
  // The text can be found in the raw bytes only because the member is stored, not compressed; a
  // fixture packed otherwise would stop at the assertion below.
  const std::size_t diz_data = arj.rfind(kDiz);
  ASSERT_NE(diz_data, std::string::npos);  // stored
  // Five bytes of the text ("Disk ") are left. A description that is cut short has to be reported
  // as Damaged, not returned in part.
  write_file(dir / "CUT.ARJ", arj.substr(0, diz_data + 5));  // in the DIZ
  EXPECT_EQ(read_of(dir / "CUT.ARJ"), "Damaged");
  std::string bad = arj;
  bad[10] ^= 0x55;  // in the main header: its CRC no longer fits
  write_file(dir / "BAD.ARJ", bad);
  EXPECT_EQ(read_of(dir / "BAD.ARJ"), "Damaged");
  // These two bytes are the whole file. Damaged, where NotArchive might be expected, shows that
  // they alone send a file to the ARJ reader.
  write_file(dir / "MAGIC.ARJ", "\x60\xEA");
  EXPECT_EQ(read_of(dir / "MAGIC.ARJ"), "Damaged");
}

TEST(ArchiveDiz, LargeArjMembers) {
  // Up to a megabyte is unpacked (its CRC checked) and its first 64 KB kept; more is not unpacked.
  ASSERT_TRUE(arj_program());
  TempDir dir;
  std::string big;
  while (big.size() < (1u << 20)) big += "A long description line\r\n";
  // The line is 25 bytes long, so the loop stops at 1048600; this trims 24 bytes to land exactly
  // on the limit of 1048576.
  big.resize(1u << 20);
  // The three sizes lie below the limit, on it and one byte above it; only the last may give
  // TooLarge.
  for (const std::string& text : {big.substr(0, 200000), big, big + "x"}) {
    SCOPED_TRACE(text.size());
    write_file(dir / "FILE_ID.DIZ", text);
    // The command "a" adds to an archive that exists, so the one from the round before must go
    // first. In the first round there is nothing to remove, and the result is ignored.
    std::remove((dir / "BIG.ARJ").c_str());
    // Run inside the directory with a bare file name, so that the member is stored at the top
    // level and not under a path.
    RunResult r = run_program(*arj_program(), {"a", dir / "BIG.ARJ", "FILE_ID.DIZ"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    DizRead read = read_archive_diz(dir / "BIG.ARJ", arj_program());
    if (text.size() > big.size()) {
      EXPECT_EQ(outcome_name(read.outcome), "TooLarge");
      continue;
    }
    EXPECT_EQ(outcome_name(read.outcome), "Found");
    EXPECT_EQ(read.text.size(), kDizReadLimit);
    EXPECT_TRUE(read.text == big.substr(0, kDizReadLimit));
  }
}

TEST(ArchiveDiz, CompressedStreamsToldFromLhaHeaders) {
  // An LHA's first two bytes are its first header's size and checksum; the
  // method's name at offset 2 tells it from a stream.
  struct {
    // Seven bytes are needed to see a whole method name: "\x1F\x8B-lh" has five and counts as a
    // stream, and "-lh5x" does too, since offset 6 holds "x" and not "-". "\x1E\x8B-lh0-" is no
    // stream on either ground.
    std::string head;
    bool stream;
  } cases[] = {{"\x1F\x8B\x08\x00", true},  {"\x1F\x9D\x90", true},       {"BZh91AY", true},
               {"\x1F\x8B-lh0-", false},      {"\x1F\x9D-lh5-", false},     {"\x1F\x8B-lz4-", false},
               {"\x1F\x9D-lzs-", false},      {"\x1F\x8B-lh", true},        {"\x1F\x8B-pm0-", true},
               {"\x1F\x8B-lh5x", true},       {"LZIP\x01", true},           {"\x28\xB5\x2F\xFD", true},
               {"\x1E\x8B-lh0-", false},      {"", false}};
  for (const auto& c : cases) EXPECT_EQ(looks_like_compressed_stream(c.head), c.stream) << c.head;
}

#ifdef TARNEL_HAVE_LIBARCHIVE
TEST(ArchiveDiz, ArchivesThatBeginLikeACompressedStream) {
  // LHAs with a level 0 and a level 1 header (tests/data/make_fixtures.py),
  // checked with lhasa's `lha t`.
  EXPECT_EQ(read_file(kData + "/LEAD9D.LZH").substr(0, 2), "\x1F\x9D");
  // The fixtures must really begin with the stream bytes, or the reads below would prove nothing
  // about telling the two apart.
  EXPECT_EQ(read_file(kData + "/LEAD8B.LZH").substr(0, 2), "\x1F\x8B");
  EXPECT_EQ(read_of(kData + "/LEAD9D.LZH"), "Found:" + kDiz);
  EXPECT_EQ(read_of(kData + "/LEAD8B.LZH"), "Found:" + kDiz);
  // A tar whose first name begins with those bytes is read too.
  TempDir dir;
  for (const char* lead : {"\x1F\x8B", "\x1F\x9D"}) {
    // A tar begins with its first member's name. Here offset 6 holds "X", so the LHA test does not
    // apply and the file is first taken for a stream; only the second try, from offset 0 as a
    // plain archive, finds the tar.
    write_file(dir / "LEAD.TAR",
               archive_of({{std::string(lead) + "-lh5X", "x"}, {"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_TAR_USTAR));
    ASSERT_EQ(read_file(dir / "LEAD.TAR").substr(0, 2), lead);
    EXPECT_EQ(read_of(dir / "LEAD.TAR"), "Found:" + kDiz);
  }
}
#endif

TEST(ArchiveDiz, FilesThatAreNoArchive) {
  TempDir dir;
  write_file(dir / "TEXT.ZIP", "This is a text file, not a ZIP\r\n");
  write_file(dir / "EMPTY.ZIP", "");
  // The length is given because the first byte is NUL, which would otherwise end the string at
  // once: 4 + 7 + 2 = 13 bytes.
  write_file(dir / "BINARY.ZIP", std::string("\x00\x01\x02\x03garbage\xFF\xFE", 13));
  make_dirs(dir / "DIR.ZIP");
  mkfifo((dir / "FIFO.ZIP").c_str(), 0600);
  EXPECT_EQ(read_of(dir / "TEXT.ZIP"), "NotArchive");
  EXPECT_EQ(read_of(dir / "EMPTY.ZIP"), "NotArchive");
  EXPECT_EQ(read_of(dir / "BINARY.ZIP"), "NotArchive");
  // Missing is given only when the file cannot be opened for reading, so directories and FIFOs
  // have to be refused at that step, before a byte is read.
  EXPECT_EQ(read_of(dir / "DIR.ZIP"), "Missing");
  EXPECT_EQ(read_of(dir / "FIFO.ZIP"), "Missing");  // and does not wait for a writer
  EXPECT_EQ(read_of(dir / "NONE.ZIP"), "Missing");
}

#ifdef TARNEL_HAVE_LIBARCHIVE

struct MemberCase {
  const char* title;
  std::vector<Member> members;
  std::string want;
};

// Shown by its title in the test's messages, not as the bytes of the record.
void PrintTo(const MemberCase& c, std::ostream* out) { *out << c.title; }

const std::string kSdi = "Described by DESC.SDI";

// Where both names occur, DESC.SDI stands first, so the scan has to keep it and walk on. Of two
// DESC.SDI members the second is passed over, because one is already held.
const MemberCase kMemberCases[] = {
    {"FILE_ID.DIZ in capitals", {{"README.TXT", "x"}, {"FILE_ID.DIZ", kDiz}}, "Found:" + kDiz},
    {"file_id.diz in small letters", {{"file_id.diz", kDiz}}, "Found:" + kDiz},
    {"DESC.SDI alone", {{"DESC.SDI", kSdi}}, "Found:" + kSdi},
    {"both: FILE_ID.DIZ wins, wherever it stands", {{"desc.sdi", kSdi}, {"File_Id.Diz", kDiz}}, "Found:" + kDiz},
    {"two of each: the first", {{"DESC.SDI", "one"}, {"DESC.SDI", "two"}}, "Found:one"},
    {"only in a subdirectory", {{"docs/", "", true}, {"docs/FILE_ID.DIZ", kDiz}}, "None"},
    {"a name that climbs out", {{"../FILE_ID.DIZ", kDiz}}, "None"},
    {"a directory of that name", {{"FILE_ID.DIZ/", "", true}}, "None"},
    {"no description member", {{"GAME.EXE", "MZ"}}, "None"},
    {"empty DIZ", {{"FILE_ID.DIZ", ""}}, "Found:"},
};

class Members : public testing::TestWithParam<MemberCase> {};

// Ten cases in nine formats. ZIP, 7Z and TAR are scanned directly; the other six are unpacked by
// an outer reader that feeds a second one for the tar inside.
TEST_P(Members, InEveryFormatLibarchiveReads) {
  const MemberCase& c = GetParam();
  struct {
    const char* ext;
    int format, filter;
  } formats[] = {{"ZIP", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
                 {"7Z", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE},
                 {"TAR", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_NONE},
                 {"TGZ", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_GZIP},
                 {"TBZ", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_BZIP2},
                 {"TXZ", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_XZ},
                 {"TZS", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_ZSTD},
                 {"TAZ", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_COMPRESS},
                 {"TLZ", ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_LZIP}};
  TempDir dir;
  for (const auto& f : formats) {
    // The extension only tells the files and messages apart; the reader goes by the first bytes.
    std::string path = dir / (std::string("A.") + f.ext);
    write_file(path, archive_of(c.members, f.format, f.filter));
    EXPECT_EQ(read_of(path), c.want) << f.ext;
  }
}

// GoogleTest allows only letters, digits and underscores in these names, so the index is used and
// not the title, which has spaces.
INSTANTIATE_TEST_SUITE_P(ArchiveDiz, Members, testing::ValuesIn(kMemberCases),
                         [](const testing::TestParamInfo<MemberCase>& info) { return "case" + std::to_string(info.index); });

TEST(ArchiveDiz, OnlyTheFirst64KbOfAMegabyteDiz) {
  std::string big;
  while (big.size() < (1u << 20)) big += "0123456789abcdef";
  TempDir dir;
  // No size limit applies to the member here, unlike in an ARJ: the scan stops asking for data
  // once it holds kDizReadLimit bytes, and the rest is left unread.
  write_file(dir / "BIG.ZIP", archive_of({{"FILE_ID.DIZ", big}}));
  DizRead r = read_archive_diz(dir / "BIG.ZIP", std::nullopt);
  EXPECT_EQ(outcome_name(r.outcome), "Found");
  EXPECT_EQ(r.text.size(), kDizReadLimit);
  EXPECT_TRUE(r.text == big.substr(0, kDizReadLimit));
}

// One reader for archive after archive, its memory kept: each gives what it
// gives when read alone, nothing of the one before.
TEST(ArchiveDiz, OneReaderForManyArchives) {
  // Three times the limit, so that the kept text buffer is filled to its end and any leftover
  // would show in a shorter description read later.
  std::string big;
  while (big.size() < 3 * kDizReadLimit) big += "0123456789abcdef";
  TempDir dir;
  write_file(dir / "BIG.ZIP", archive_of({{"FILE_ID.DIZ", big}}));
  write_file(dir / "SMALL.ZIP", archive_of({{"FILE_ID.DIZ", "small"}}));
  write_file(dir / "EMPTY.ZIP", archive_of({{"FILE_ID.DIZ", ""}}));
  write_file(dir / "SDI.ZIP", archive_of({{"DESC.SDI", "sdi"}}));
  write_file(dir / "CUT.ZIP", archive_of({{"FILE_ID.DIZ", big}}).substr(0, 300));
  // The order matters: long texts come before short and empty ones, ARJ files alternate with ZIPs,
  // and a damaged file is followed by a good one.
  const std::vector<std::string> files = {kData + "/ARJ_M1.ARJ", dir / "BIG.ZIP", kData + "/DISKED.ARJ",
                                          dir / "SMALL.ZIP", kData + "/ARJ_M4.ARJ", dir / "EMPTY.ZIP",
                                          dir / "CUT.ZIP", dir / "SDI.ZIP", kData + "/ARJ_M0.ARJ", dir / "SMALL.ZIP"};
  DizReader reader(std::nullopt);
  for (const std::string& file : files) {
    const DizRead alone = read_archive_diz(file, std::nullopt);
    const DizRead again = reader.read(file);
    EXPECT_EQ(outcome_name(again.outcome), outcome_name(alone.outcome)) << file;
    EXPECT_TRUE(again.text == alone.text) << file;
  }
  // The loop only compares two readings with each other; this pins one of them to a known text.
  EXPECT_EQ(read_archive_diz(dir / "SMALL.ZIP", std::nullopt).text, "small");
}

TEST(ArchiveDiz, TruncatedAndCorrupt) {
  std::string noise;
  // Repeatable noise: the top byte of a wrapping product, 0x00, 0x9E, 0x3C and so on. It packs
  // badly, so the member stays large and half the archive ends before the description.
  for (unsigned i = 0; noise.size() < 20000; ++i) noise += char((i * 2654435761u) >> 24);
  const std::string zip = archive_of({{"NOISE.BIN", noise}, {"FILE_ID.DIZ", kDiz}});
  TempDir dir;
  write_file(dir / "CUT.ZIP", zip.substr(0, zip.size() / 2));
  EXPECT_EQ(read_of(dir / "CUT.ZIP"), "Damaged");
  // Stored, so that the text can be found and one letter changed ("D" to "d") while all sizes and
  // headers stay right.
  std::string broken = archive_of({{"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
                                  "zip:compression=store");
  const std::size_t diz_data = broken.find(kDiz);
  ASSERT_NE(diz_data, std::string::npos);
  broken[diz_data] ^= 0x20;  // its CRC no longer fits
  write_file(dir / "CRC.ZIP", broken);
  EXPECT_EQ(read_of(dir / "CRC.ZIP"), "Damaged");
  const std::string tgz = archive_of({{"NOISE.BIN", noise}, {"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_TAR_USTAR,
                                     ARCHIVE_FILTER_GZIP);
  // Damaged comes from the reading as a stream. The second try as a plain archive gives
  // NotArchive, which does not replace the first result.
  write_file(dir / "CUT.TGZ", tgz.substr(0, tgz.size() / 2));
  EXPECT_EQ(read_of(dir / "CUT.TGZ"), "Damaged");
  // The gzip layer is sound but holds no tar, so it is the inner reader that fails to open, and
  // that gives NotArchive.
  write_file(dir / "NOTAR.GZ", archive_of({{"x", "plain text, gzipped"}}, ARCHIVE_FORMAT_RAW, ARCHIVE_FILTER_GZIP));
  EXPECT_EQ(read_of(dir / "NOTAR.GZ"), "NotArchive");
}

TEST(ArchiveDiz, ADescSdiThatCannotBeReadHidesNoFileIdDiz) {
  std::string zip = archive_of({{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
                               "zip:compression=store");
  const std::size_t sdi_data = zip.find(kSdi);
  ASSERT_NE(sdi_data, std::string::npos);
  zip[sdi_data] ^= 0x20;  // its CRC no longer fits
  TempDir dir;
  write_file(dir / "BOTH.ZIP", zip);
  EXPECT_EQ(read_of(dir / "BOTH.ZIP"), "Found:" + kDiz);
  std::string alone = archive_of({{"DESC.SDI", kSdi}}, ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE,
                                 "zip:compression=store");
  alone[alone.find(kSdi)] ^= 0x20;
  write_file(dir / "SDI.ZIP", alone);
  // With no FILE_ID.DIZ behind it, the failure noted for DESC.SDI becomes the result at the end of
  // the walk.
  EXPECT_EQ(read_of(dir / "SDI.ZIP"), "Damaged");
}

TEST(ArchiveDiz, ABombInACompressedTarIsUnpackedNoFurtherThanTheLimit) {
  // 48 MB of zeros before the DIZ: the tar's next header lies beyond what is unpacked.
  const std::string zeros(48u << 20, '\0');
  TempDir dir;
  write_file(dir / "BOMB.TGZ",
             archive_of({{"ZEROS.BIN", zeros}, {"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_GZIP));
  // A file this small cannot reach the 64 MB limit on reading, so the TooLarge below must come
  // from the 32 MB limit on unpacking.
  EXPECT_LT(read_file(dir / "BOMB.TGZ").size(), 1u << 20);
  EXPECT_EQ(read_of(dir / "BOMB.TGZ"), "TooLarge");
  write_file(dir / "FIRST.TGZ",
             archive_of({{"FILE_ID.DIZ", kDiz}, {"ZEROS.BIN", zeros}}, ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_GZIP));
  EXPECT_EQ(read_of(dir / "FIRST.TGZ"), "Found:" + kDiz);  // found before the zeros: they are never unpacked
}

TEST(ArchiveDiz, AFourGigabyteMemberIsPassedOverUnread) {
  // A tar whose first member holds 4 GB (a hole on disk): reading through it
  // would take far more than the read limit, which would give TooLarge.
  const std::uint64_t big = 4ull << 30;
  // Only the first 512-byte block, the member's header, is kept from this archive. Its size is
  // then set to 4 GB, which is 40000000000 in octal: eleven digits, just filling the field with
  // its closing NUL.
  std::string head = archive_of({{"HUGE.BIN", ""}}, ARCHIVE_FORMAT_TAR_USTAR);
  head.resize(512);
  // The size field (12 octal digits at offset 124) and the header checksum (at 148).
  std::snprintf(head.data() + 124, 12, "%011llo", (unsigned long long)big);
  // The tar format computes the checksum with its own field taken as eight spaces, so they must be
  // in place before the bytes are summed.
  std::fill(head.begin() + 148, head.begin() + 156, ' ');
  unsigned sum = 0;
  for (unsigned char c : head) sum += c;
  std::snprintf(head.data() + 148, 8, "%06o", sum);
  head[154] = '\0';
  const std::string tail = archive_of({{"FILE_ID.DIZ", kDiz}}, ARCHIVE_FORMAT_TAR_USTAR);
  TempDir dir;
  const std::string path = dir / "HUGE.TAR";
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  // 4 GB is a multiple of 512, so the next header follows the data without padding, at 512 +
  // 4294967296. Writing there leaves the hole between.
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), off_t(512 + big)), ssize_t(tail.size()));
  close(fd);
  // Skipping seeks in the file and adds nothing to the count of bytes read, so the 64 MB limit is
  // not touched.
  EXPECT_EQ(read_of(path), "Found:" + kDiz);
}

#endif  // TARNEL_HAVE_LIBARCHIVE

}  // namespace
