# fish completion for zentrel-inspect: one line for each option of `zentrel-inspect --help` (a test holds
# the two to each other). The files to inspect are files, which fish offers by default.
complete -c zentrel-inspect -l entries -d 'Also list every entry and extent'
complete -c zentrel-inspect -l header -d 'Also show all 132 header bytes and where each table lies'
complete -c zentrel-inspect -l plan -d 'Also show what a save would do'
complete -c zentrel-inspect -l check -d 'Also report what a sound index does not have'
complete -c zentrel-inspect -l json -d 'The same as JSON'
complete -c zentrel-inspect -l csv -d 'Only the entries and the extents, as CSV'
complete -c zentrel-inspect -l ndjson -d 'Only the entries and the extents, one JSON object a line'
complete -c zentrel-inspect -l diff -d 'Compare two indexes, or one with what a save would write'
complete -c zentrel-inspect -l data -d 'With --diff: compare the matched entries\' data too'
complete -c zentrel-inspect -l html -r -F -d 'Only a page of the cache for a browser, written to the file given'
complete -c zentrel-inspect -l help -d 'Show the help'
complete -c zentrel-inspect -l version -d 'Show the version'
