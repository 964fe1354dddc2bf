// TX0 movies played through the compositor.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"

void TScnPlay::MovieStep() {}

bool TScnPlay::MoviePlaying() { return Box && Box->MoviePlaying; }

void TScnPlay::StopMovie() {}
