// Ctrl-C as a request, not an end: a long run that asks for it checks between its steps whether
// the user has asked it to stop, and stops there with nothing half done.
#pragma once

// From now on Ctrl-C (SIGINT, SIGTERM; on Windows the console's Ctrl-C and Ctrl-Break) only
// sets the flag that `interruptRequested` reads. Called once, before the first step.
void catchInterrupts();
bool interruptRequested();
