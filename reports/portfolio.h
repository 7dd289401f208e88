// Menu choice 5: a portfolio file's holdings valued at the newest and the previous session.
#pragma once

void valuePortfolio();
