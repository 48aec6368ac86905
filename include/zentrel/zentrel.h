/* zentrel: the index of a zentrel block-cache file, for programs in any language.
 *
 * The library reads the index at the start of a cache file (a 132-byte header and five tables), tells
 * what its rows say, checks it and plans its save as zentrel-inspect does, reads an entry's data from the
 * cache, and extracts the index into a file of its own by exactly zentrel-hdr's rules. It is C (C99 and
 * C++ alike) and holds no C++ type, so that a program built with any compiler, or a foreign function
 * interface, can use the shared library (libzentrel.so.1, zentrel.dll) or the static one.
 *
 *   zentrel_index* index = NULL;
 *   zentrel_status status = zentrel_open("cache.zcache", &index);
 *   if (status != ZENTREL_OK) fprintf(stderr, "%s: %s\n", zentrel_status_text(status), zentrel_last_error(index));
 *   for (size_t row = 0; status == ZENTREL_OK && row < zentrel_entry_count(index); ++row) {
 *     zentrel_entry entry = {sizeof entry};
 *     zentrel_get_entry(index, row, &entry);
 *     printf("%u %u %s\n", entry.first_block, entry.byte_length, entry.name);
 *   }
 *   zentrel_close(index);
 *
 * Ownership. Every handle that zentrel_open* gives is freed with zentrel_close, whatever the open
 * answered. Everything else the library hands out it owns: a string or a row's view stays valid until the
 * next call on the same handle that says it replaces it (zentrel_get_entry replaces the last entry's
 * name), or at the latest until zentrel_close. The texts of zentrel_status_text and zentrel_version_string
 * are static.
 *
 * Threads. A handle is used by one thread at a time; distinct handles may be used by distinct threads at
 * once. Functions without a handle may be called from any thread at any time.
 *
 * Failures. Every function that can fail returns a zentrel_status; its text is zentrel_status_text, and
 * zentrel_last_error says more about the last failure on a handle (the system's words where the system
 * failed). No function aborts, prints or exits, whatever the file holds.
 *
 * Strings are UTF-8 everywhere. Paths are UTF-8, or UTF-16 units (zentrel_open_utf16: a Windows wide
 * path, long paths included). */
#ifndef ZENTREL_ZENTREL_H
#define ZENTREL_ZENTREL_H

#include <stddef.h>
#include <stdint.h>

/* Marks the functions that the shared library exports; everything else in it is hidden. */
#if defined(__GNUC__)
#define ZENTREL_API __attribute__((visibility("default")))
#else
#define ZENTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Versions ------------------------------------------------------------------------------------- */

/* The library's version. The major version is the shared library's (libzentrel.so.1 for 1): it changes
 * only when the interface changes in a way that breaks a program built against an earlier one. */
#define ZENTREL_VERSION_MAJOR 2
#define ZENTREL_VERSION_MINOR 1
#define ZENTREL_VERSION_PATCH 0
#define ZENTREL_VERSION_NUMBER (ZENTREL_VERSION_MAJOR * 10000 + ZENTREL_VERSION_MINOR * 100 + ZENTREL_VERSION_PATCH)
/* The interface's own major version, which the shared library's name carries (libzentrel.so.1). */
#define ZENTREL_INTERFACE_MAJOR 1

/* The version of the library that runs, which may be later than the header a program was built with:
 * ZENTREL_VERSION_NUMBER's form, and the text that the programs' --version print ("2.0.0", "2.0.0-dev"
 * between releases). */
ZENTREL_API unsigned zentrel_version_number(void);
ZENTREL_API const char* zentrel_version_string(void);

/* The format versions of an index that the library reads: the current one, and the older one whose
 * header is its first 64 bytes alone. Any other opens as ZENTREL_UNKNOWN_VERSION. */
#define ZENTREL_FORMAT_VERSION_CURRENT 0x10017u
#define ZENTREL_FORMAT_VERSION_SHORT_HEADER 0x10016u
/* 1 when the library reads an index of `version`, 0 otherwise. */
ZENTREL_API int zentrel_reads_format_version(uint32_t version);

/* ---- Answers -------------------------------------------------------------------------------------- */

typedef enum zentrel_status {
  ZENTREL_OK = 0,
  /* The file holds a header of a version the library does not read: the header's fields can be had
   * (zentrel_get_header), no row, whatever the header's counts claim. */
  ZENTREL_UNKNOWN_VERSION = 1,
  ZENTREL_INVALID_ARGUMENT = 2, /* a null pointer, a struct size too small, a path that no system takes */
  ZENTREL_NO_MEMORY = 3,        /* the system could not give the memory asked for */
  ZENTREL_CANNOT_OPEN = 4,      /* the file could not be opened (zentrel_last_error: why) */
  ZENTREL_READ_FAILED = 5,      /* the system, or a read callback, reported a failed read */
  ZENTREL_FILE_TOO_SHORT = 6,   /* the file ends before the index, or before the data asked for, does */
  ZENTREL_NO_SUCH_ROW = 7,      /* a row beyond the table's, or a range beyond the entry's length */
  ZENTREL_NOT_LOADED = 8,       /* the handle's open failed: it answers zentrel_last_error alone */
  ZENTREL_SAVE_REFUSED = 9,     /* a save of the index would be refused: it writes nothing */
  ZENTREL_OUTPUT_REFUSED = 10,  /* the output may not be written over (zentrel_extract) */
  ZENTREL_SAVE_FAILED = 11,     /* writing the output failed; what stood there before stays */
  ZENTREL_STATUS_COUNT = 12     /* not a status: one more than the last */
} zentrel_status;

/* A sentence for each status ("the file ends before the index does"); "unknown status" for any other
 * number. Static text. */
ZENTREL_API const char* zentrel_status_text(int status);

/* ---- Opening and closing -------------------------------------------------------------------------- */

/* The index of one cache file, or of one index file that zentrel-hdr extracted. */
typedef struct zentrel_index zentrel_index;

/* Opens the file at `path` (UTF-8) and reads its index. `*index` is set to a handle, to be closed with
 * zentrel_close, whatever the answer (NULL only when not even that could be had: ZENTREL_NO_MEMORY or
 * ZENTREL_INVALID_ARGUMENT). ZENTREL_OK: the index was read whole. ZENTREL_UNKNOWN_VERSION: its header
 * alone. Otherwise the handle answers zentrel_last_error alone. The file stays open, for
 * zentrel_read_entry_data, until zentrel_close. */
ZENTREL_API zentrel_status zentrel_open(const char* path, zentrel_index** index);
/* The same with the path as NUL-terminated UTF-16 units (on Windows a wchar_t path). */
ZENTREL_API zentrel_status zentrel_open_utf16(const uint16_t* path, zentrel_index** index);

/* A file that the caller reads for the library: a pipe, memory, an archive's member. Each callback
 * returns 0 for success and anything else for a failure, which fails the call that made it. */
typedef struct zentrel_callbacks {
  size_t struct_size; /* sizeof(zentrel_callbacks) */
  void* context;      /* handed to every callback */
  /* Reads up to `count` bytes at the current position into `buffer` and advances it; `*transferred` the
   * bytes moved, fewer than `count` only at the end of the file (0 there). */
  int (*read)(void* context, void* buffer, size_t count, size_t* transferred);
  /* Sets the current position to `offset` from the start. May be NULL for a file read once, forward:
   * the index then loads, but no entry's data can be read. */
  int (*seek)(void* context, uint64_t offset);
  /* Sets `*size` to the file's length. May be NULL: the length then is not known, which only costs
   * memory while a table grows and rules out the checks against the file's end. */
  int (*size)(void* context, uint64_t* size);
  /* Called once, by zentrel_close. May be NULL. */
  void (*close)(void* context);
} zentrel_callbacks;

/* Reads the index through `callbacks` (copied), from the file's current position, as zentrel_open does. */
ZENTREL_API zentrel_status zentrel_open_callbacks(const zentrel_callbacks* callbacks, zentrel_index** index);

/* Frees the handle and everything it handed out, and closes its file. NULL is ignored. */
ZENTREL_API void zentrel_close(zentrel_index* index);

/* More about the last failure on the handle: the system's words where the system failed, the load's
 * account where the file is not an index ("the file ends after 200 bytes, but its header (3 entries, 0
 * extents) makes the index at least 312 bytes long"). Empty, never NULL, when there is nothing to say,
 * and for a NULL handle. Valid until the next call on the handle. */
ZENTREL_API const char* zentrel_last_error(const zentrel_index* index);

/* ---- The header ----------------------------------------------------------------------------------- */

typedef struct zentrel_header {
  size_t struct_size; /* set by the caller: sizeof(zentrel_header); fields added later go at the end */
  uint32_t version;   /* as stored (a short header's too) */
  int short_header;   /* 1 for the 64-byte header of ZENTREL_FORMAT_VERSION_SHORT_HEADER */
  uint64_t capacity_bytes;
  uint32_t index_area_bytes;
  uint32_t block_size;
  uint32_t entry_count; /* as the header claims; zentrel_entry_count is what the library read */
  uint32_t extent_count;
  uint32_t flags; /* ZENTREL_FLAG_SAVE_IN_PROGRESS and bits carried through */
  uint32_t save_count;
  uint32_t usage_percent; /* as the last save recorded it */
  uint8_t bytes[132];     /* the header's bytes as the file holds them (of a short header, 64 and 68 more) */
} zentrel_header;

/* Set while a save of the index is under way: a file that has it was left by a save that did not finish. */
#define ZENTREL_FLAG_SAVE_IN_PROGRESS 2u

/* Fills `*header` (as far as its struct_size reaches). ZENTREL_OK for an index and for a header of an
 * unknown version alike; ZENTREL_NOT_LOADED when the open failed. */
ZENTREL_API zentrel_status zentrel_get_header(const zentrel_index* index, zentrel_header* header);

/* ---- The rows ------------------------------------------------------------------------------------- */

/* The rows read: 0 for a handle that holds no index (an unknown version, a failed open). */
ZENTREL_API size_t zentrel_entry_count(const zentrel_index* index);
ZENTREL_API size_t zentrel_extent_count(const zentrel_index* index);

typedef struct zentrel_entry {
  size_t struct_size; /* set by the caller: sizeof(zentrel_entry) */
  uint32_t first_block;
  uint32_t byte_length;
  uint64_t block_count; /* the blocks its bytes take; 0 when the block size is 0 */
  uint32_t lead_word;   /* the words the row carries, not interpreted */
  uint32_t trail_word;
  uint32_t trimmed_words[2]; /* cleared by a save that shortens the entry */
  uint8_t preserved[8];
  /* The name as UTF-8, without its terminating NUL unit, NUL-terminated (a NUL unit inside the name
   * stays a NUL byte inside name_bytes). Valid until the next zentrel_get_entry on the handle. */
  const char* name;
  size_t name_bytes;
  /* 1 when the stored units are not valid UTF-16 (a surrogate standing alone): each such unit is
   * U+FFFD in `name`, and raw_name has the units exactly. */
  int name_not_utf16;
  /* 1 when the stored units end in the terminating NUL, as a well-formed name does. */
  int name_terminated;
  /* The units exactly as stored, the terminating NUL among them, little-endian in the file, in the
   * machine's order here. Valid until zentrel_close. */
  const uint16_t* raw_name;
  size_t raw_name_units;
} zentrel_entry;

typedef struct zentrel_extent {
  size_t struct_size; /* set by the caller: sizeof(zentrel_extent) */
  uint32_t first_block;
  uint32_t block_count;
} zentrel_extent;

/* Row `row` of the entries or the extents. ZENTREL_NO_SUCH_ROW at or beyond the count read. */
ZENTREL_API zentrel_status zentrel_get_entry(zentrel_index* index, size_t row, zentrel_entry* entry);
ZENTREL_API zentrel_status zentrel_get_extent(const zentrel_index* index, size_t row, zentrel_extent* extent);

/* The share of the capacity that the entries' blocks take now, in percent, as a save would record it.
 * ZENTREL_SAVE_REFUSED when no such figure can be had (a block size or capacity of 0, a figure beyond 32
 * bits). */
ZENTREL_API zentrel_status zentrel_usage_percent(const zentrel_index* index, uint32_t* percent);

/* ---- An entry's data ------------------------------------------------------------------------------ */

/* Reads `count` bytes of entry `row`'s data, from `offset` bytes into it, into `buffer`: the bytes from
 * block first_block on in the cache file. ZENTREL_NO_SUCH_ROW when the range goes beyond the entry's
 * length, ZENTREL_FILE_TOO_SHORT when the file ends before it (an extracted index holds no data),
 * ZENTREL_READ_FAILED when a read or a seek fails or the file cannot seek. */
ZENTREL_API zentrel_status zentrel_read_entry_data(zentrel_index* index, size_t row, uint64_t offset, void* buffer,
                                                   size_t count);

/* ---- The save plan and the check ------------------------------------------------------------------ */

typedef struct zentrel_plan {
  size_t struct_size; /* set by the caller: sizeof(zentrel_plan) */
  int refused;        /* 1 when a save would write nothing; zentrel_last_error says why */
  uint32_t area_bytes_before;
  uint32_t area_bytes_after; /* the same unless the area grows */
  size_t entries_removed;    /* rows the save's trim would take out or shorten */
  size_t entries_shortened;
  size_t extents_removed;
  size_t extents_shortened;
  uint32_t entry_count_after;
  uint32_t extent_count_after;
  uint32_t usage_percent_after;
  uint32_t save_count_after;
} zentrel_plan;

/* What an extraction's save would do with the index, as zentrel-inspect --plan shows it. Of a header
 * of an unknown version, the save of the header alone. */
ZENTREL_API zentrel_status zentrel_plan_save(zentrel_index* index, zentrel_plan* plan);

/* The kinds of finding of a check, as zentrel-inspect --check names them. */
typedef enum zentrel_finding_kind {
  ZENTREL_FINDING_UNKNOWN_VERSION,
  ZENTREL_FINDING_SAVE_IN_PROGRESS,
  ZENTREL_FINDING_ZERO_BLOCK_SIZE,
  ZENTREL_FINDING_ZERO_CAPACITY,
  ZENTREL_FINDING_INDEX_EXCEEDS_AREA,
  ZENTREL_FINDING_SAVE_REFUSED,
  ZENTREL_FINDING_SAVE_GROWS_AREA,
  ZENTREL_FINDING_FILE_LENGTH_UNKNOWN,
  ZENTREL_FINDING_ENTRY_IN_INDEX_AREA,
  ZENTREL_FINDING_EXTENT_IN_INDEX_AREA,
  ZENTREL_FINDING_ENTRIES_OVERLAP,
  ZENTREL_FINDING_EXTENT_OVERLAPS_ENTRY,
  ZENTREL_FINDING_EXTENTS_OVERLAP,
  ZENTREL_FINDING_ENTRY_BEYOND_CAPACITY,
  ZENTREL_FINDING_EXTENT_BEYOND_CAPACITY,
  ZENTREL_FINDING_ENTRY_OVERLAPS_INDEX,
  ZENTREL_FINDING_ENTRY_BEYOND_END_OF_FILE,
  ZENTREL_FINDING_EXTENT_BEYOND_END_OF_FILE
} zentrel_finding_kind;

/* A row number that no row has: a finding that is not about an entry, or an extent, has it there. */
#define ZENTREL_NO_ROW 0xFFFFFFFFu

typedef struct zentrel_finding {
  size_t struct_size;    /* set by the caller: sizeof(zentrel_finding) */
  int kind;              /* a zentrel_finding_kind */
  const char* kind_name; /* "entries-overlap", as --check's JSON names it; static */
  uint32_t entry;        /* the rows it is about, or ZENTREL_NO_ROW */
  uint32_t extent;
  uint32_t other_entry;
  uint32_t other_extent;
} zentrel_finding;

/* Checks the index as zentrel-inspect --check does and keeps its findings on the handle (a later check
 * replaces them); `*count` their number, 0 for a sound index. */
ZENTREL_API zentrel_status zentrel_check(zentrel_index* index, size_t* count);
/* Finding `number` of the last check, in its order. ZENTREL_NO_SUCH_ROW beyond its count. */
ZENTREL_API zentrel_status zentrel_get_finding(const zentrel_index* index, size_t number, zentrel_finding* finding);

/* ---- Extraction ----------------------------------------------------------------------------------- */

/* Extracts the index of the cache at `cache` into the file at `output` (both UTF-8), as `zentrel-hdr
 * CACHE OUTPUT` does: the same refusals (the cache itself, a device, a file that is no earlier
 * extraction of the index family, ...), the same durable save (the output's path holds the earlier file
 * or the finished index whatever stops it), nothing printed. ZENTREL_OK when the index was written;
 * ZENTREL_CANNOT_OPEN, ZENTREL_READ_FAILED or ZENTREL_FILE_TOO_SHORT for the cache, ZENTREL_OUTPUT_REFUSED,
 * ZENTREL_SAVE_REFUSED or ZENTREL_SAVE_FAILED for the output. `reason`, when not NULL, receives up to
 * `reason_size` bytes (NUL-terminated) of zentrel-hdr's explanation, empty when it has none. */
ZENTREL_API zentrel_status zentrel_extract(const char* cache, const char* output, char* reason, size_t reason_size);

#ifdef __cplusplus
}
#endif

#endif /* ZENTREL_ZENTREL_H */
