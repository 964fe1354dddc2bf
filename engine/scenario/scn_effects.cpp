// Screen effects: the effect records and the frames of a running effect.
#include "engine/scenario/scn_play.h"

void TScnPlay::DoEffect(const uint8_t*) {}

void TScnPlay::EffectStep() {}
