// Menu choice 4: the index and every price from a chosen session on, as a tab-separated table.
#pragma once

void exportPrices();
