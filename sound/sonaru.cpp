// Sonaru, the sound library. Its exports are declared in sonaru.h.
