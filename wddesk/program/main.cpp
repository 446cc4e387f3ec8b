// WDDESK, the workplace manager.
#include "run_modes.h"

int main(int argc, char** argv) { return wddesk::RunWddesk(argc, argv); }
