#pragma once

// The cache index store for other programs: read the index of a zentrel cache, look at its header and its
// five tables, and plan and write a save, by the rules that zentrel-hdr follows.
//
//   zentrel::CacheIndex index;
//   zentrel::LoadProblem problem;
//   if (!index.Load(file, problem)) { ... }             // file: a zentrel::File at offset 0 of the cache
//   index.header.entryCount(); index.names[row];        // the header's fields and the tables' rows
//   if (index.PrepareSave()) index.WritePrepared(out);  // or Save(out): both steps
//
// The store opens and closes no file: the caller hands it a zentrel::File (platform/file.h), its own
// reading, writing and flushing of a file it opened. What the store needs of the system beyond that is page
// memory (platform/page_memory.h), which the zentrel::memory library provides.
//
// Installed by `cmake --install` when the build has ZENTREL_INSTALL_LIBRARY=ON; found with
// find_package(zentrel CONFIG) as zentrel::index, or with pkg-config as zentrel.
#include "index/cache_index.h"
#include "index/format.h"
#include "platform/file.h"
#include "platform/page_memory.h"
