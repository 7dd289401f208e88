// Menu choice 3: divides one company's prices up to a session by a split ratio.
#pragma once

void recordSplit();
