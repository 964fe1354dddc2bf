// Flags, registers and the conditionals that test them.
#include "engine/scenario/scn_play.h"

void TScnPlay::DoFlag(const uint8_t*) {}

void TScnPlay::DoRegister(const uint8_t*) {}

void TScnPlay::DoCondition(const uint8_t*, bool) {}

void TScnPlay::SkipToElseOrEndif() {}

void TScnPlay::SkipToEndif() {}

uint8_t TScnPlay::FlagValue(int32_t) { return 0; }
