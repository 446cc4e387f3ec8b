// WDDESK, the workplace manager.
#include "run_modes.h"
#include "window_interaction.h"

int main(int argc, char** argv) { return wddesk::RunWddesk(argc, argv, wddesk::windows::MakeWindows); }
