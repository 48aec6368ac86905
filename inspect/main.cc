#include "inspect/inspection.h"
#include "platform/program_entry.h"

ZENTREL_PROGRAM_ENTRY(zentrel::RunInspection)
