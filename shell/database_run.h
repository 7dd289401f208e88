// The program's run: MOX.DAT, MOX.NEW and MOX.OLD in the current folder, each failure ending the
// run with the program's own message.
#pragma once

void loadDatabase();
void saveDatabase();
void rotateDatabaseFiles();
