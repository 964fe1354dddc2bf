/*
 * Checks the scenario assembler against its disassembler and the archive form of its output.
 * Source text goes through AssembleScenario into a ScenarioSource (named files plus a flag and a
 * register table), and the resulting bytes are compared as hex strings so that a mismatch can be
 * read in the test log. The table kEncodings serves twice: one test compares its lines with fixed
 * bytes, and the round-trip test joins the same lines into one large file. The fixed bytes are
 * what pins the format, since a round trip alone would also pass if both directions shared the
 * same mistake. The last tests feed pseudo-random bytes through both directions and read an
 * assembled archive back through TArcLoad and ReadScenarioArchive.
 */
#include "tools/scnasm/scn_asm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "platform/random.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Source text is UTF-8; literals in this file are CP932 unless written as u8.
std::string u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Two upper-case digits a byte with one space between and none at the ends, which is the spelling
// kEncodings must use for its strings to compare equal. No bytes give an empty string.
std::string hex(const Bytes& b) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    out += (i ? " " : "") + std::string(buf);
  }
  return out;
}

// The bytes of one file made of the given lines, without its terminator.
Bytes file_bytes(const std::string& lines, std::string* error = nullptr) {
  tools::ScenarioSource src;
  std::string err;
  if (!tools::AssembleScenario("file \"f\"\nnoterminator\n" + lines + "\n", src, err)) {
    // Written on failure alone; after a success the caller's string keeps whatever it held. A
    // failure also returns no bytes, so a caller that expects some sees a mismatch even without
    // looking at the error.
    if (error) *error = err;
    return {};
  }
  return src.files[0].bytes;
}

// Every mnemonic of the source form, with the record it stands for (length byte first).
struct Encoding {
  // UTF-8 source, so it has to pass through u8() before it can be joined to the other strings.
  const char8_t* line;
  // The length byte counts itself, and numbers are little-endian two's complement: "event -2" is
  // 04 (four bytes in all), 01, then FE FF. Strings are CP932 with a NUL: "あ/p" becomes 82 A0 2F
  // 70 00, which with length and opcode makes 07.
  const char* bytes;
} const kEncodings[] = {
    {u8"nop", "02 00"},
    {u8"event -2", "04 01 FE FF"},
    {u8"msg 70000", "06 07 70 11 01 00"},
    {u8"text \"あ/p\"", "07 09 82 A0 2F 70 00"},
    {u8"page", "02 0A"},
    {u8"goto \"@f2:top\"", "0A 21 40 66 32 3A 74 6F 70 00"},
    {u8"call \"sub\"", "07 21 21 73 75 62 00"},
    {u8"voice -1 4096 0x10000", "16 23 00 00 00 00 00 00 00 00 FF 00 00 00 00 10 00 00 00 00 01 00"},
    {u8"voicefile 2 \"v.ogg\"", "18 23 00 00 00 00 00 00 00 00 02 00 FF 00 00 00 00 00 76 2E 6F 67 67 00"},
    {u8"buttons clear", "03 24 00"},
    {u8"buttonorigin 0 100 0 40", "0B 24 5B 00 00 64 00 00 00 28 00"},
    {u8"buttonremove \"ok\"", "0A 24 00 00 00 00 2D 6F 6B 00"},
    {u8"button 1 2 \"L\" \"T\" layout \"SEL\"", "0E 24 01 00 02 00 4C 00 54 00 53 45 4C 00"},
    {u8"button 1 2 \"L\" \"T\" imageset \"a.mbf\"", "11 24 01 00 02 00 4C 00 54 00 4D 61 2E 6D 62 66 00"},
    {u8"button 0 0 \"\" \".\" anim \"b\"", "0C 24 00 00 00 00 00 2E 00 41 62 00"},
    {u8"button 0 0 \"\" \".\" pattern \"b\"", "0C 24 00 00 00 00 00 2E 00 4F 62 00"},
    {u8"speaker \"n\" \"\"", "05 25 6E 00 00"},
    {u8"title \"t\"", "04 26 74 00"},
    {u8"effect 6", "04 2A 06 00"},
    {u8"label \"top\"", "06 3A 74 6F 70 00"},
    {u8"host \"SetDate\"", "0A 3E 53 65 74 44 61 74 65 00"},
    {u8"choice \"a\" \"b\"", "06 3F 61 00 62 00"},
    {u8"choices clear", "03 3F 00"},
    {u8"return", "02 40"},
    {u8"returnff", "02 FF"},
    {u8"regbutton 7 \"s.p\" \"t\" \"l\"", "0C 42 07 00 73 2E 70 00 74 00 6C 00"},
    {u8"wait -30", "04 43 E2 FF"},
    {u8"flag + 1023", "05 46 2B FF 03"},
    {u8"flag - 0", "05 46 2D 00 00"},
    {u8"flag '!' 3", "05 46 21 03 00"},
    {u8"layer 10 -5 7 \"\"", "09 47 0A 00 FB FF 07 00 00"},
    {u8"window \"-サブ\"", "08 4C 2D 83 54 83 75 00"},
    {u8"music play 5", "05 4D 3D 05 00"},
    {u8"music fadein 65535", "05 4D 3C FF FF"},
    {u8"music fadeout 1", "05 4D 3E 01 00"},
    {u8"music 'x' 0", "05 4D 78 00 00"},
    {u8"parts pattern \"-a.b\"", "09 50 4F 00 2D 61 2E 62 00"},
    {u8"parts anim start \"g.w\"", "08 50 41 00 67 2E 77 00"},
    {u8"parts anim wait \"g.w\"", "08 50 41 77 67 2E 77 00"},
    {u8"parts anim stop \"g.w\"", "08 50 41 73 67 2E 77 00"},
    {u8"parts unit draw \"\"", "05 50 4D 00 00"},
    {u8"parts unit wipe \"m.ok\"", "09 50 4D 48 6D 2E 6F 6B 00"},
    {u8"reg + 5 -1", "07 52 2B 05 00 FF FF"},
    {u8"reg = 1022 32767", "07 52 3D FE 03 FF 7F"},
    {u8"reg '*' 1 1", "07 52 2A 01 00 01 00"},
    {u8"sound -10 -1 \"se1\"", "0A 57 F6 FF FF 00 73 65 31 00"},
    {u8"show 25", "04 7E 19 00"},
    {u8"raw 09 41", "03 09 41"},
    {u8".stop", "03 2E 00"},
    {u8".if flag + 12", "07 2E 01 46 2B 0C 00"},
    {u8".ifnot flag - 12", "07 2E 02 46 2D 0C 00"},
    {u8".if reg 1 < 5", "0B 2E 01 52 43 3C 00 01 00 05 00"},
    {u8".if reg 1 >= reg 2", "0B 2E 01 52 52 3E 3D 01 00 02 00"},
    {u8".ifnot reg 3 = -1", "0B 2E 02 52 43 3D 00 03 00 FF FF"},
    {u8".if seen \"f2\"", "07 2E 01 40 66 32 00"},
    {u8".else", "03 2E 03"},
    {u8".endif", "03 2E 04"},
    {u8".choicewait", "03 2E 05"},
    {u8".return", "03 2E 06"},
    {u8".menuhide", "03 2E 09"},
    {u8".menushow", "03 2E 0A"},
    {u8".hostflagoff", "03 2E 0B"},
    {u8".hostflagon", "03 2E 0C"},
    {u8".transoff", "03 2E 0D"},
    {u8".transon", "03 2E 0E"},
    {u8".timerbase", "03 2E 10"},
    {u8".timerwait 2000000", "07 2E 11 80 84 1E 00"},
    {u8".partsload \"p.mbf\"", "09 2E 12 70 2E 6D 62 66 00"},
    {u8".partsfree \"p.mbf\"", "09 2E 13 70 2E 6D 62 66 00"},
    {u8".menu \"m.mbf\"", "09 2E 14 6D 2E 6D 62 66 00"},
    {u8".menuclose", "03 2E 15"},
    {u8".submenu \"s\"", "05 2E 16 73 00"},
    {u8".submenuclose", "03 2E 17"},
    {u8".reshowwindows", "03 2E 18"},
    {u8".reshow", "03 2E 19"},
    {u8".gallery 1", "04 2E 1A 01"},
    {u8".check \"i\"", "05 2E 1B 69 00"},
    {u8".uncheck \"*i\"", "06 2E 1C 2A 69 00"},
    {u8".hostvalue -3", "05 2E 1D FD FF"},
    {u8".scenariolist 255", "04 2E 1E FF"},
    {u8".ifseen \"f\"", "05 2E 1F 66 00"},
    {u8".ifnotseen \"f\"", "05 2E 20 66 00"},
    {u8".disable \"i\"", "05 2E 21 69 00"},
    {u8".query \"q\"", "05 2E 22 71 00"},
    {u8".movie loop \"m\"", "06 2E 23 4C 6D 00"},
    {u8".movie once \"m\"", "06 2E 23 00 6D 00"},
    {u8".listreturn", "03 2E 24"},
    {u8".swaplayers", "03 2E 25"},
    {u8".ignore 7", "05 2E 27 07 00"},
    {u8".cornerwait", "03 2E 28"},
    {u8".drawpart \"p\"", "05 2E 29 70 00"},
    {u8".scroll -10 0 -4 0", "0B 2E 2A F6 FF 00 00 FC FF 00 00"},
    {u8".animwait", "03 2E 2B"},
    {u8".clearwindows", "03 2E 2C"},
    {u8".7 01 02", "05 2E 07 01 02"},
    {u8"text \"\\\"\\\\\\x81\"", "06 09 22 5C 81 00"},
};

}  // namespace

TEST(ScnAsm, EveryMnemonicEncodesItsRecord) {
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(u8(e.line));
    std::string error;
    // A line that fails to assemble gives "" here, which differs from the expected bytes, and the
    // streamed error then tells why.
    EXPECT_EQ(hex(file_bytes(u8(e.line), &error)), e.bytes) << error;
  }
}

TEST(ScnAsm, FilesEndWithTheirTerminatorAndBytesGoInAsWritten) {
  tools::ScenarioSource src;
  std::string error;
  // The source also covers indentation, a comment after a record, a comment line, an empty line
  // and hex digits in lower case. None of these may leave a byte in the files.
  ASSERT_TRUE(tools::AssembleScenario("file \"a\"\n  page ; end of page\n# comment\n\nfile \"b\"\nnoterminator\n"
                                      "bytes 01 ff\nfile \"c\"\n",
                                      src, error))
      << error;
  ASSERT_EQ(src.files.size(), 3u);
  // The page record 02 0A followed by the terminator 00. File "b" asks for no terminator and keeps
  // just its two bytes, while "c", which has no records, still gets its 00.
  EXPECT_EQ(hex(src.files[0].bytes), "02 0A 00");
  EXPECT_EQ(hex(src.files[1].bytes), "01 FF");
  EXPECT_EQ(hex(src.files[2].bytes), "00");
  // A source that states no tables gets both at full size, filled with zeros.
  EXPECT_EQ(src.flag_table, Bytes(1024, 0));
  EXPECT_EQ(src.register_table, Bytes(2048, 0));
}

// The numeric cases lie one step outside their range, such as 32768 for a signed 16-bit value or
// 128 for a signed byte, so a bound that moves by one is noticed. The two text cases with raw
// bytes differ in kind: the first is valid UTF-8 for a character CP932 lacks, the second is not
// UTF-8 at all.
TEST(ScnAsm, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"file \"f\"\ntext \"" "\x61" "\"\ntext \"", "line 3: unterminated string"},
      {"page", "line 1: records and bytes belong to a file"},
      {"file \"f\"\nfrobnicate", "unknown record \"frobnicate\""},
      {"file \"f\"\nevent 32768", "out of range -32768..32767"},
      {"file \"f\"\nmsg -1", "out of range 0..4294967295"},
      {"file \"f\"\nmusic play 65536", "out of range 0..65535"},
      {"file \"f\"\nsound 1 128 \"x\"", "out of range -128..127"},
      {"file \"f\"\n.gallery 256", "out of range 0..255"},
      {"file \"f\"\n.300", "sub-command number out of range"},
      {"file \"f\"\nevent", "expected event value"},
      {"file \"f\"\nevent 1 2", "unexpected operand \"2\""},
      {"file \"f\"\nevent x1", "expected event value, got \"x1\""},
      {"file \"f\"\ntext \"a\\x00b\"", "a string cannot hold a NUL"},
      {"file \"f\"\ntext \"\xF0\x9F\x98\x80\"", "has no CP932 form"},
      {"file \"f\"\ntext \"\xFF\"", "malformed UTF-8"},
      {"file \"f\"\ntext \"\\q\"", "unknown escape"},
      {"file \"f\"\ntext abc", "expected a string"},
      {"file \"f\"\nflag * 1", "flag takes + or -"},
      {"file \"f\"\n.if reg 1 <> 2", "comparison is one of"},
      {"file \"f\"\n.if var 1", "a test is flag, reg or seen"},
      {"file \"f\"\nbutton 0 0 \"l\" \"t\" layout \"Main\"", "cannot be empty or begin with M, A or O"},
      {"file \"f\"\nbytes 1", "expected two hex digits"},
      {"file \"f\"\nraw", "raw needs at least the opcode"},
      {"file \"f\"\nfile \"f\"", "line 2: file name empty, repeated or reserved"},
      {"file \"FlgTbl\"", "reserved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    tools::ScenarioSource src;
    std::string error;
    EXPECT_FALSE(tools::AssembleScenario(c.source, src, error));
    // A substring search, so an entry may hold just the part of the message that tells its case
    // apart. Entries that begin with "line" pin the reported line number as well.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ScnAsm, RefusesRecordsOver255Bytes) {
  std::string error;
  EXPECT_EQ(file_bytes("text \"" + std::string(252, 'a') + "\"", &error).size(), 255u);  // 1 + 1 + 252 + NUL
  // One character more makes 1 + 1 + 253 + 1 = 256, which the single length byte cannot hold. The
  // empty result is how file_bytes reports the refusal.
  EXPECT_TRUE(file_bytes("text \"" + std::string(253, 'a') + "\"", &error).empty());
  EXPECT_NE(error.find("256 bytes is longer than 255"), std::string::npos) << error;
}

// Assembling, disassembling and assembling again gives the same bytes: for every mnemonic,
// for records that only raw can state and for malformed files.
TEST(ScnAsm, RoundTrips) {
  std::string source = u8(u8"file \"全部\"\n");
  // All the mnemonics go into one file, so the disassembler must also find where each record ends
  // and the next begins. A new entry in kEncodings is covered here without further work.
  for (const Encoding& e : kEncodings) source += u8(e.line) + "\n";
  source +=
      "raw 46 2B 01\n"                    // a flag record cut short
      "raw 09 41 42\n"                    // a text without its NUL
      "raw 23 01 02\n"                    // a voice record cut short
      "raw 2E 01 52 43 2A 00 01 00 02 00\n"  // an unknown comparison
      "raw 2E 01 58\n"                    // an unknown test kind
      "raw 4D 3D 05 00 07\n"              // a music record with a byte more
      "text \"\\xED\\x40\\xFA\\x5C\\x81\\x7F\\xA1\"\n"  // codes that do not come back alike
      "file \"noend\"\nnoterminator\nevent 1\nbytes 09 09 41\n"
      "file \"tail\"\nevent 2\nbytes 00 05 05\n"
      "file \"one\"\nbytes 01 09 41 00\n"
      "flgtbl 01 02\nregtbl\n";
  tools::ScenarioSource first;
  std::string error;
  ASSERT_TRUE(tools::AssembleScenario(source, first, error)) << error;
  std::string text = tools::DisassembleScenario(first);
  tools::ScenarioSource second;
  ASSERT_TRUE(tools::AssembleScenario(text, second, error)) << error << "\n" << text;
  // Fatal on a mismatch, because the loop below indexes the second list by the size of the first.
  ASSERT_EQ(second.files.size(), first.files.size());
  for (size_t i = 0; i < first.files.size(); ++i) {
    SCOPED_TRACE(first.files[i].name);
    EXPECT_EQ(second.files[i].name, first.files[i].name);
    EXPECT_EQ(hex(second.files[i].bytes), hex(first.files[i].bytes));
  }
  // The source states both tables itself, the flag table with two bytes, so the disassembled text
  // has to carry them; falling back on the 1024 zeros would show here.
  EXPECT_EQ(second.flag_table, first.flag_table);
  EXPECT_EQ(second.register_table, first.register_table);
  // Mnemonics are kept where they state the record; the odd records come back as raw.
  EXPECT_NE(text.find(".if reg 1 >= reg 2"), std::string::npos);
  // The search string is UTF-8: the disassembler turns the CP932 bytes of the record back into the
  // encoding the assembler reads.
  EXPECT_NE(text.find(u8(u8"text \"あ/p\"")), std::string::npos);
  EXPECT_NE(text.find("raw 2E 01 52 43 2A"), std::string::npos);
  EXPECT_NE(text.find("raw 09 41 42"), std::string::npos);
}

TEST(ScnAsm, ArbitraryBytesRoundTrip) {
  platform::CrtRandom rng;
  // A fixed seed gives the same 200 files on each run, so a failure can be repeated.
  rng.Seed(7);
  for (int n = 0; n < 200; ++n) {
    // Lengths run from 0 to 299. A file of no bytes must come back empty and not as a lone 00
    // terminator.
    Bytes file(size_t(rng.Next() % 300));
    for (uint8_t& b : file) {
      // One draw chooses both the kind of byte and its value. r = 16 is divisible by 4 and gives
      // 16 % 12 = 4, a small length; r = 29 leaves 1 and picks ".!%$P"[4], the opcode 'P'; r =
      // 1002 leaves 2 and gives 1002 >> 3 = 125, an arbitrary byte.
      int r = rng.Next();
      // Mostly plausible records: small lengths and known opcodes.
      b = uint8_t(r % 4 == 0 ? r % 12 : r % 4 == 1 ? ".!%$P"[r % 5] : r >> 3);
    }
    tools::ScenarioSource src;
    // The file is put in directly, without the assembler, so it can hold byte sequences that no
    // mnemonic produces.
    src.files.push_back({"x", file});
    src.flag_table.assign(1024, 0);
    src.register_table.assign(2048, 0);
    std::string text = tools::DisassembleScenario(src);
    tools::ScenarioSource back;
    std::string error;
    // Fatal, so the run stops at the first file that fails and the log holds the text of that one
    // alone.
    ASSERT_TRUE(tools::AssembleScenario(text, back, error)) << error << "\n" << text;
    ASSERT_EQ(hex(back.files[0].bytes), hex(file)) << text;
  }
}

TEST(ScnAsm, ArchiveHoldsTheFilesAndTablesInTheFolderWithTheEmptyName) {
  Bytes archive;
  std::string error;
  // Each file is 02 40 and the terminator 00, three bytes. The register table is stated as one
  // byte, and the flag table is left to its default of 1024.
  ASSERT_TRUE(tools::AssembleScenarioArchive(u8(u8"file \"R_zizid\"\nreturn\nfile \"二\"\nreturn\nregtbl 01\n"), archive, error));
  TArcLoad arc;
  ASSERT_TRUE(arc.OpenMemory(archive.data(), archive.size()));
  struct Entry {
    const char* name;
    int index;
    uint32_t size;
  } entries[] = {{"R_zizid", 0, 3}, {"\\二", 1, 3}, {"FlgTbl", 2, 1024}, {"RegTbl", 3, 1}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    // The lookup must come before the check of Size, which describes the entry just found. The
    // second name is looked up with a leading backslash and the others without, so both spellings
    // have to reach the folder with the empty name.
    EXPECT_EQ(arc.FindIndex(e.name), e.index);
    EXPECT_EQ(arc.Size, e.size);
  }

  tools::ScenarioSource back;
  ASSERT_TRUE(tools::ReadScenarioArchive(archive, back, error)) << error;
  // The archive has four entries, but the two tables are taken out into their own fields and do
  // not count as files.
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[1].name, "二");
  // The stated length survives the archive: one byte, not padded to 2048.
  EXPECT_EQ(back.register_table, Bytes{1});

  // A copy with one byte changed, so the refusal can be put down to that byte; the unchanged
  // archive was read successfully just above.
  Bytes damaged = archive;
  damaged[12] = 0xFF;  // directory size past the end
  EXPECT_FALSE(tools::ReadScenarioArchive(damaged, back, error));
  // Ten zero bytes are too short for an archive and must be refused by the return value as well.
  EXPECT_FALSE(tools::ReadScenarioArchive(Bytes(10, 0), back, error));
}
