// Flags, registers and the conditionals that test them. Flag and register numbers come from
// the script as int16: a number outside the tables writes nothing and reads 0.
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"

using platform::rd_i16;

namespace {
bool in_table(int32_t n) { return n >= 0 && n < TScnPlay::kTableEntries; }
}  // namespace

void TScnPlay::DoFlag(const uint8_t* rec) {
  int32_t n = rd_i16(rec + 3);
  if (in_table(n)) Flags[n] = rec[2] == '-' ? 0 : 1;
  Fire(OnFlagChange, n);
}

void TScnPlay::DoRegister(const uint8_t* rec) {
  int32_t n = rd_i16(rec + 3);
  uint16_t v = uint16_t(rd_i16(rec + 5));
  if (in_table(n)) {
    uint16_t r = uint16_t(Registers[n]);
    switch (rec[2]) {
      case '+': Registers[n] = int16_t(uint16_t(r + v)); break;
      case '-': Registers[n] = int16_t(uint16_t(r - v)); break;
      case '=': Registers[n] = int16_t(v); break;
      default: break;
    }
  }
  Fire(OnRegisterChange, n);
}

uint8_t TScnPlay::FlagValue(int32_t n) {
  if (!in_table(n)) return 0;
  if (OnGetFlag) {
    const uint8_t* p = Fire(OnGetFlag, n);
    return p ? *p : 0;
  }
  return Flags[n];
}

int16_t TScnPlay::RegisterValue(int32_t n) const { return in_table(n) ? Registers[n] : 0; }

void TScnPlay::DoCondition(const uint8_t* rec, bool invert) {
  bool result = false;
  switch (rec[3]) {
    case 'F': {
      uint8_t value = FlagValue(rd_i16(rec + 5));
      result = rec[4] == '+' ? value != 0 : value == 0;
      break;
    }
    case 'R': {
      int32_t left = RegisterValue(rd_i16(rec + 7));
      int16_t b = rd_i16(rec + 9);
      int32_t right = rec[4] == 'R' ? RegisterValue(b) : b;
      bool or_equal = rec[6] == '=';
      switch (rec[5]) {
        case '=': result = left == right; break;
        case '<': result = or_equal ? left <= right : left < right; break;
        case '>': result = or_equal ? left >= right : left > right; break;
        default: return;  // an unknown comparison tests nothing, like an unknown kind
      }
      break;
    }
    case '@':
      result = IsScenarioSeen(reinterpret_cast<const char*>(rec + 4));
      break;
    default:
      return;
  }
  if (invert) result = !result;
  if (!result) SkipToElseOrEndif();
}

void TScnPlay::SkipToElseOrEndif() { SkipForward(true); }

void TScnPlay::SkipToEndif() { SkipForward(false); }

void TScnPlay::SkipForward(bool stop_at_else) {
  // The record right after the condition (or the else) is passed over unseen: a then-branch
  // always holds at least one record.
  int len = RecordLengthAt(ScriptPos);
  while (len != 0) {
    ScriptPos += len;
    len = RecordLengthAt(ScriptPos);
    if (len == 0) break;
    const uint8_t* rec = ScriptBuffer.data() + ScriptPos;
    uint8_t sub = len >= 3 ? rec[2] : 0;
    if (rec[1] == scn::kOpDot && (sub == scn::kDotEndif || (stop_at_else && sub == scn::kDotElse))) {
      ScriptPos += len;
      return;
    }
  }
  Stop();
  Fire(OnEnd, nullptr);
}
