#pragma once
// Scenario assembler and disassembler: a readable text form of compiled scenario files, and
// the scenario archive ("ARCG") that holds them with the "FlgTbl" and "RegTbl" entries.
//
// SOURCE TEXT
// UTF-8, one record or directive per line. Leading blanks are ignored; ';' or '#' starts a
// comment that runs to the end of the line (outside strings and characters).
//
// Operands
//   numbers     decimal (-12, 300) or hexadecimal (0x1F); each field refuses values outside
//               its type's range (s8, u8, s16, u16, s32, u32)
//   strings     "text": UTF-8 in the source, CP932 in the file, NUL-terminated there.
//               Escapes: \" \\ \xHH (one raw byte). A string cannot hold a NUL, and a
//               character without a CP932 form is refused.
//   characters  'c' or '\xHH': one byte, for the mode and sign fields
//   hex bytes   for raw, bytes and the tables: two hex digits each (0a ff 2E)
//
// Directives
//   file "name"       starts a scenario file, an entry of the folder with the empty name; every
//                     record that follows belongs to it. At its end the terminating zero
//                     byte is added.
//   noterminator      the current file gets no terminating zero
//   bytes HH ...      literal bytes in the current file, without a length byte (malformed
//                     files for tests: a length past the end, a length byte of 1 ...)
//   flgtbl HH ...     bytes of the "FlgTbl" entry; several lines append. Without any flgtbl
//                     line the entry is 1024 zero bytes.
//   regtbl HH ...     the same for "RegTbl" (2048 zero bytes by default)
//
// Records (the length byte is computed; a record longer than 255 bytes is refused)
//   nop                                    0x00
//   event N                                0x01  s16
//   msg N                                  0x07  u32 message id
//   text "line"                            0x09  a text line (markup included)
//   page                                   0x0A  end of page
//   goto "target"                          '!'   label, "@file" or "@file:label"
//   call "target"                          '!'   the same as a call ('!' before the target)
//   voice C LENGTH OFFSET                  '#'   voice-pack voice: s8 speaker C, s32 length,
//                                                s32 offset (20-byte record)
//   voicefile C "file"                     '#'   loose-file voice (byte 10 = 0xFF, name at 16)
//   buttons clear                          '$'   remove all buttons (length 3)
//   buttonorigin X Y STEPX STEPY           '$'   "[" and four s16
//   buttonremove "label"                   '$'   remove the button with that label
//   button X Y "label" "target" KIND "s"   '$'   KIND: layout (a text button on the layout
//                                                named s), imageset ("M"), anim ("A"),
//                                                pattern ("O")
//   speaker "name" "face"                  '%'
//   title "text"                           '&'
//   effect N                               '*'   screen effect
//   label "name"                           ':'
//   host "command"                         '>'
//   choice "label" "target"                '?'
//   choices clear                          '?'   remove all buttons (length 3)
//   return                                 '@'
//   returnff                               0xFF  (the same as '@')
//   regbutton R "sprite.pattern" "target" "label"   'B'  s16 register and three texts
//   wait N                                 'C'   s16 frames (0 waits for a click)
//   flag + N | flag - N                    'F'   sets or clears flag N
//   layer L X Y "image"                    'G'   three s16 and a name ("" clears)
//   window "name"                          'L'   "", a layout name, or "-" and a name
//   music play|fadein|fadeout|'c' TRACK    'M'   mode ('=', '<', '>' or any character), u16
//   parts pattern "set.pattern"            'P'   'O'
//   parts anim start|wait|stop "file.anim" 'P'   'A' with mode 0, 'w' or 's'
//   parts unit draw|wipe "set.unit"        'P'   'M' with mode 0 or 'H'
//   reg + N V | reg - N V | reg = N V      'R'   operator, s16 register, s16 value
//                                                (any operator as 'c')
//   sound VOLUME REPEAT "name"             'W'   s16 volume, s8 repeat count
//   show N                                 '~'   s16 transition number
//   raw HH HH ...                          any record: opcode and payload bytes
//
// Dot sub-commands ('.' records; byte 2 is the number in brackets)
//   .stop [0]  .else [3]  .endif [4]  .choicewait [5]  .return [6]  .menuhide [9]
//   .menushow [10]  .hostflagoff [11]  .hostflagon [12]  .transoff [13]  .transon [14]
//   .timerbase [16]  .timerwait MS [17, s32]  .partsload "set.mbf" [18]  .partsfree "set.mbf" [19]
//   .menu "file.mbf" [20]  .menuclose [21]  .submenu "file" [22]  .submenuclose [23]
//   .reshowwindows [24]  .reshow [25]  .gallery N [26, u8]  .check "item" [27]
//   .uncheck "item" [28]  .hostvalue N [29, s16]  .scenariolist N [30, u8]
//   .ifseen "file" [31]  .ifnotseen "file" [32]  .disable "item" [33]  .query "text" [34]
//   .movie once|loop "name" [35]  .listreturn [36]  .swaplayers [37]  .ignore N [39, s16]
//   .cornerwait [40]  .drawpart "part" [41]  .scroll TX TY SX SY [42, four s16]
//   .animwait [43]  .clearwindows [44]
//   .if TEST [1]  .ifnot TEST [2], where TEST is one of
//       flag + N | flag - N                 flag set | clear
//       reg A OP B | reg A OP reg B         register A against a constant or register B;
//                                           OP is one of = < <= > >=
//       seen "file"                         the scenario file was seen
//   .N HH ...                               any sub-command N (0..255) with raw operand bytes
//
// Example
//   file "start"
//     label "top"
//     msg 1
//     text "こんにちは/p"
//     page
//     flag + 3
//     .if flag + 3
//       goto "@next"
//     .endif
//     return
//
// DISASSEMBLY
// The disassembler writes the same form. A record that the mnemonics cannot state exactly (an
// unusual reserved byte, a text without its NUL) is written as raw, and whatever follows the
// last whole record (a missing terminator, a length past the end, bytes after the zero) as
// noterminator and bytes, so that assembling the text again gives the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct ScenarioSource {
  struct File {
    std::string name;  // CP932
    std::vector<uint8_t> bytes;
  };
  std::vector<File> files;
  std::vector<uint8_t> flag_table;
  std::vector<uint8_t> register_table;
};

// Assembles source text. On failure returns false and error reads "line N: what".
bool AssembleScenario(std::string_view text, ScenarioSource& out, std::string& error);
// The scenario archive: the files in order, then "FlgTbl" and "RegTbl", all in the folder
// with the empty name.
std::vector<uint8_t> BuildScenarioArchive(const ScenarioSource& source);
// Both steps at once.
bool AssembleScenarioArchive(std::string_view text, std::vector<uint8_t>& archive, std::string& error);

// The records of one scenario file in source form (without its file line).
std::string DisassembleFile(const uint8_t* data, size_t size);
std::string DisassembleScenario(const ScenarioSource& source);
// Reads a scenario archive back: every entry of the folder with the empty name except the
// two tables is a scenario file. False with an error for a damaged archive.
bool ReadScenarioArchive(const std::vector<uint8_t>& archive, ScenarioSource& out, std::string& error);

}  // namespace tools
