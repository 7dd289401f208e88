// Menu choice 1: a KING results file, in its block or line layout, or a teletext capture.
#pragma once

void importKingFile();
void importKingBlockLayout();
void importKingLineLayout();
