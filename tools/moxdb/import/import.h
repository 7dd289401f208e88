// moxdb import: its handler, which drives the phases of this folder.
#pragma once

#include "tools/moxdb/common/command_form.h"

int runImport(const Arguments& arguments);
