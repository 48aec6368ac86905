/* Reads a zentrel cache's index through the library, as installed or as a subdirectory, and prints its
 * entries and whether a save would go through: a C program, as another project writes one. */
#include <stdio.h>
#include <zentrel/zentrel.h>

int main(int argc, char** argv) {
  zentrel_index* index = NULL;
  zentrel_status status;
  zentrel_header header = {sizeof(zentrel_header)};
  zentrel_plan plan = {sizeof(zentrel_plan)};
  size_t row;
  if (argc != 2) {
    fprintf(stderr, "usage: read-cache CACHE\n");
    return 2;
  }
  status = zentrel_open(argv[1], &index);
  if (status == ZENTREL_UNKNOWN_VERSION && zentrel_get_header(index, &header) == ZENTREL_OK) {
    printf("%s: version %#x, %lu rows read\n", zentrel_status_text(status), (unsigned)header.version,
           (unsigned long)zentrel_entry_count(index));
  } else if (status != ZENTREL_OK) {
    printf("%s: %s\n", zentrel_status_text(status), zentrel_last_error(index));
  }
  if (status != ZENTREL_OK) {
    zentrel_close(index);
    return 1;
  }
  zentrel_get_header(index, &header);
  printf("%lu entries, %lu extents, block size %u\n", (unsigned long)zentrel_entry_count(index),
         (unsigned long)zentrel_extent_count(index), (unsigned)header.block_size);
  for (row = 0; row < zentrel_entry_count(index); ++row) {
    zentrel_entry entry = {sizeof(zentrel_entry)};
    zentrel_get_entry(index, row, &entry);
    printf("%lu: block %u, %u bytes, %s\n", (unsigned long)row, (unsigned)entry.first_block,
           (unsigned)entry.byte_length, entry.name);
  }
  if (zentrel_plan_save(index, &plan) == ZENTREL_OK) {
    printf(plan.refused ? "a save would be refused: %s\n" : "a save would go through\n", zentrel_last_error(index));
  }
  zentrel_close(index);
  return 0;
}
