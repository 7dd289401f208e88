// moxdb fetch: its handler, which drives this folder's parts and the import's phases.
#pragma once

#include "tools/moxdb/common/command_form.h"

int runFetch(const Arguments& arguments);
