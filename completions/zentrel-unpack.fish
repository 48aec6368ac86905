# fish completion for zentrel-unpack: one line for each option of `zentrel-unpack --help` (a test holds
# the two to each other). The cache is a file, which fish offers by default; patterns are the user's own.
complete -c zentrel-unpack -s l -l list -d 'List the entries and write nothing'
complete -c zentrel-unpack -s t -l test -d 'Test that every entry can be read; write nothing'
complete -c zentrel-unpack -s p -l to-stdout -d 'Write the entries\' data to standard output'
complete -c zentrel-unpack -s d -l directory -x -a '(__fish_complete_directories (commandline -ct))' -d 'Extract into this folder'
complete -c zentrel-unpack -s o -l overwrite -d 'Overwrite files that exist'
complete -c zentrel-unpack -s n -l never-overwrite -d 'Never overwrite; leave existing files alone'
complete -c zentrel-unpack -s x -l exclude -x -d 'Leave out the entries that this pattern selects'
complete -c zentrel-unpack -s q -l quiet -d 'Print nothing but errors'
complete -c zentrel-unpack -l partial -d 'Keep the bytes an entry cut short by the end of the file has'
complete -c zentrel-unpack -l json -d 'Print a manifest of the entries as JSON'
complete -c zentrel-unpack -s h -l help -d 'Show the help'
complete -c zentrel-unpack -l version -d 'Show the version'
