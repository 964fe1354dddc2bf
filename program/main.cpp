// Entry of the game program. The shell grows here; for now the program starts and ends cleanly.
#include <cstdio>

int main(int, char**) { return 0; }
