// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "common/fatal.h"
#include "common/system_files.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// A drive C: of its own, with the working directory at its root.
struct Drive {
  TempDir t;
  ScopedEnv c{"TARNEL_DRIVE_C", t.path()};
  ScopedEnv fd{"FD", ""};
  ScopedEnv ra{"RA", ""};
  ScopedCwd cwd{t.path()};
};

FdSysFields sample_fields() {
  FdSysFields f;
  f.netmail = "C:\\FD\\NETMAIL\\";
  f.zone = 2;
  f.net = 241;
  f.node = 123;
  f.point = 4;
  f.sysop = "Sam Sysop";
  return f;
}

// The system files as each program reads them without keywords of its own:
// tarnel only FD.SYS (in message mode), tarneler FD.SYS and FILES.RA.
SystemFiles read_system_files(Program p) {
  return read_system_files(Config{}, p == Program::Tarnel ? SystemNeeds{true, false} : SystemNeeds{});
}

std::string failure(Program p) {
  try {
    read_system_files(p);
  } catch (const Fatal& f) {
    return f.text;
  }
  return "no failure";
}

TEST(LocateSystemFiles, ThroughTheEnvironmentOrTheCurrentDirectory) {
  Drive d;
  write_file(d.t / "fd/fd.sys", "x");
  write_file(d.t / "bbs/FD.SYS", "x");
  {
    ScopedEnv fd("FD", "c:\\fd\\");
    EXPECT_EQ(f_fdsys(), "C:\\FD\\FD.SYS");
  }
  {
    ScopedEnv fd("FD", "C:\\fd");
    EXPECT_EQ(f_fdsys(), "C:\\FD\\FD.SYS");
  }
  {
    // A variable that points to a directory without the file: the current directory next.
    ScopedEnv fd("FD", "C:\\NOWHERE");
    ScopedCwd cwd(d.t / "bbs");
    EXPECT_EQ(f_fdsys(), "C:\\BBS\\FD.SYS");
  }
  EXPECT_EQ(f_fdsys(), std::nullopt);  // the root C:\ holds none
  write_file(d.t / "FILES.RA", "x");
  EXPECT_EQ(f_rasys(), "C:\\FILES.RA");  // no second backslash at the root
}

TEST(LocateSystemFiles, TheFileFoundIsTheFileRead) {
  // An empty BBS beside bbs: the upper-cased path would name the wrong directory.
  Drive d;
  write_file(d.t / "bbs/FD.SYS", build_fd_sys(sample_fields()));
  make_dirs(d.t / "BBS");
  ScopedCwd cwd(d.t / "bbs");
  EXPECT_EQ(f_fdsys(), "C:\\BBS\\FD.SYS");
  EXPECT_EQ(failure(Program::Tarnel), "no failure");
}

TEST(LocateSystemFiles, HiddenReadOnlyAndDirectoriesAreFound) {
  Drive d;
  write_file(d.t / "ro/FD.SYS", build_fd_sys(sample_fields()));
  chmod((d.t / "ro/FD.SYS").c_str(), 0444);
  {
    ScopedEnv fd("FD", "C:\\RO");
    EXPECT_EQ(failure(Program::Tarnel), "no failure");
  }
  make_dirs(d.t / "dir/FD.SYS");
  ScopedEnv fd("FD", "C:\\DIR");
  EXPECT_EQ(failure(Program::Tarnel), "\nError opening C:\\Dir\\Fd.Sys: " + std::string(std::strerror(EISDIR)) + "\n\n");
}

TEST(CheckEnvironment, ReadsTheFieldsOfFdSysAndFilesRa) {
  Drive d;
  write_file(d.t / "FD.SYS", build_fd_sys(sample_fields()));
  std::vector<std::string> dirs = {"C:\\BBS\\FILES\\UTILS", "", "C:\\BBS\\GAMES\\"};
  for (int i = 3; i < 10; ++i) dirs.push_back("D:\\AREA" + std::to_string(i + 1));
  write_file(d.t / "FILES.RA", build_files_ra(dirs));
  SystemFiles a = read_system_files(Program::Tarnel);
  EXPECT_EQ(a.NETMAILpath, "C:\\FD\\NETMAIL\\");
  EXPECT_EQ(a.ADR.zone, 2);
  EXPECT_EQ(a.ADR.net, 241);
  EXPECT_EQ(a.ADR.node, 123);
  EXPECT_EQ(a.ADR.point, 4);
  EXPECT_EQ(a.USERname, "Sam Sysop");
  EXPECT_EQ(a.files_ra.directory(1), "");  // tarnel does not read FILES.RA

  SystemFiles b = read_system_files(Program::Tarneler);
  EXPECT_EQ(b.USERname, "Sam Sysop");
  EXPECT_EQ(b.files_ra.directory(1), "C:\\BBS\\FILES\\UTILS");
  EXPECT_EQ(b.files_ra.directory(2), "");
  EXPECT_EQ(b.files_ra.directory(3), "C:\\BBS\\GAMES\\");
  EXPECT_EQ(b.files_ra.directory(10), "D:\\AREA10");
  EXPECT_EQ(b.files_ra.directory(11), "");
  EXPECT_EQ(b.files_ra.directory(200), "");
  EXPECT_EQ(b.files_ra.directory(0), "");
  EXPECT_EQ(b.files_ra.directory(201), "");
}

TEST(CheckEnvironment, OverlongDirectoryLengthStaysInsideItsRecord) {
  Drive d;
  write_file(d.t / "FD.SYS", build_fd_sys(sample_fields()));
  std::string ra = build_files_ra({std::string(93, 'A'), "C:\\NEXT"});
  ra[32] = char(200);  // claims more than the record holds
  write_file(d.t / "FILES.RA", ra);
  SystemFiles s = read_system_files(Program::Tarneler);
  EXPECT_EQ(s.files_ra.directory(1), std::string(93, 'A'));
  EXPECT_EQ(s.files_ra.directory(2), "C:\\NEXT");
}

TEST(CheckEnvironment, FailuresInTheirOrder) {
  Drive d;
  EXPECT_EQ(failure(Program::Tarnel),
            "\nFD.SYS was not found!\n\nCheck your enviornment for FD\nor change to directory where your\nFD.SYS is located!\n"
            "Looked for at " + d.t.path() + "/FD.SYS\n");
  FdSysFields f = sample_fields();
  for (std::uint16_t v : {255, 257}) {
    f.version = v;
    write_file(d.t / "FD.SYS", build_fd_sys(f));
    EXPECT_EQ(failure(Program::Tarnel), "Wrong Version Number, Data maybe unusable!\n");
  }
  f.version = 256;
  std::string full = build_fd_sys(f);
  write_file(d.t / "FD.SYS", full.substr(0, 9000));  // ends before the netmail directory
  EXPECT_EQ(failure(Program::Tarneler), "\nFD.SYS is too short, Data unusable!\n\n");
  write_file(d.t / "FD.SYS", full);
  EXPECT_EQ(failure(Program::Tarneler),
            "\nFILES.RA was not found!\n\nCheck your enviornment for RA\nor change to directory where your\nFILES.RA is located!\n"
            "Looked for at " + d.t.path() + "/FILES.RA\n");
  make_dirs(d.t / "FILES.RA");
  EXPECT_EQ(failure(Program::Tarneler), "\nError opening C:\\Files.Ra: " + std::string(std::strerror(EISDIR)) + "\n\n");
}

TEST(Pas2c, TurnsALengthPrefixIntoATerminator) {
  unsigned char s[8] = {3, 'X', 'Y', 'Z', 'Q', 0, 0, 0};
  EXPECT_STREQ(reinterpret_cast<char*>(pas2c(s)), "XYZ");
  unsigned char e[2] = {0, 'A'};
  EXPECT_STREQ(reinterpret_cast<char*>(pas2c(e)), "");
}

}  // namespace

namespace {

// Netmail, Address and Sysop together stand for FD.SYS, Area lines for
// FILES.RA: neither is looked for then, nor is a drive mapping needed.
TEST(CheckEnvironment, TheConfigurationNamesTheSystemAndItsAreas) {
  Drive d;  // neither file anywhere
  Config cfg;
  cfg.NETMAILpath = "/var/spool/ftn/netmail/";
  cfg.ADR = Address{2, 2454, 100, 5};
  cfg.USERname = "Sam Sysop";
  cfg.areas = {AreaLine{1, "/srv/files/utils", "Utilities", 1}, AreaLine{4000, "/srv/files/echo", "Area 4000", 2}};
  SystemFiles s = read_system_files(cfg, SystemNeeds{});
  EXPECT_EQ(s.NETMAILpath, "/var/spool/ftn/netmail/");
  EXPECT_EQ(s.ADR, (Address{2, 2454, 100, 5}));
  EXPECT_EQ(s.USERname, "Sam Sysop");
  EXPECT_EQ(s.files_ra.last(), 4000);
  EXPECT_EQ(s.files_ra.directory(1), "/srv/files/utils");
  EXPECT_EQ(s.files_ra.name(1), "Utilities");
  EXPECT_EQ(s.files_ra.directory(2), "");
  EXPECT_EQ(s.files_ra.directory(4000), "/srv/files/echo");
  EXPECT_EQ(s.files_ra.directory(4001), "");

  // Without the sysop FD.SYS is read, and the keywords given override it.
  cfg.USERname.clear();
  try {
    read_system_files(cfg, SystemNeeds{});
    ADD_FAILURE();
  } catch (const Fatal& f) {
    EXPECT_NE(f.text.find("FD.SYS was not found"), std::string::npos);
  }
  write_file(d.t / "FD.SYS", build_fd_sys(sample_fields()));
  s = read_system_files(cfg, SystemNeeds{});
  EXPECT_EQ(s.NETMAILpath, "/var/spool/ftn/netmail/");
  EXPECT_EQ(s.ADR, (Address{2, 2454, 100, 5}));
  EXPECT_EQ(s.USERname, "Sam Sysop");  // FD.SYS's
  EXPECT_EQ(s.files_ra.directory(4000), "/srv/files/echo");  // FILES.RA is still not needed
  // Without Area lines FILES.RA is.
  cfg.areas.clear();
  try {
    read_system_files(cfg, SystemNeeds{});
    ADD_FAILURE();
  } catch (const Fatal& f) {
    EXPECT_NE(f.text.find("FILES.RA was not found"), std::string::npos);
  }
}

TEST(CheckEnvironment, FilesRaGivesTheAreasNamesWhereItHoldsThem) {
  Drive d;
  write_file(d.t / "FD.SYS", build_fd_sys(sample_fields()));
  std::string ra = build_files_ra({"C:\\UTILS", "C:\\GAMES", "C:\\TEXTS", "C:\\ODD"});
  const std::string utilities = "Utilities  ";  // blanks behind it are dropped
  ra[0] = char(utilities.size());
  ra.replace(1, utilities.size(), utilities);
  ra[filesra::kRecord] = 31;  // longer than a name can be
  ra[3 * filesra::kRecord] = 3;
  ra.replace(3 * filesra::kRecord + 1, 3, "a\x01b");
  write_file(d.t / "FILES.RA", ra);
  SystemFiles s = read_system_files(Program::Tarneler);
  EXPECT_EQ(s.files_ra.name(1), "Utilities");
  EXPECT_EQ(s.files_ra.name(2), "Area 2");
  EXPECT_EQ(s.files_ra.name(3), "Area 3");  // left zero
  EXPECT_EQ(s.files_ra.name(4), "Area 4");  // no text
  EXPECT_EQ(s.files_ra.directory(2), "C:\\GAMES");
}

}  // namespace
