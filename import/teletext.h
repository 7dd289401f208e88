// Menu choice 2: a text capture of the teletext share page.
#pragma once

void importTeletext();
