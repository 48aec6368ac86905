#pragma once

#include "platform/environment.h"

namespace zentrel {

// The operating system's files, console and page memory: what a program's main.cc hands its run, and
// nothing below it asks for.
Environment SystemEnvironment();

}  // namespace zentrel
