#pragma once

namespace zentrel {

// Whether standard error is shown to a person (a terminal or console) rather than kept in a file or pipe,
// where a line redrawn in place would only leave clutter.
bool StandardErrorIsTerminal();

// Whether standard output is a terminal or console.
bool StandardOutputIsTerminal();

// Whether standard input is a terminal or console, where a person would have to type a cache.
bool StandardInputIsTerminal();

// Whether the text a program chooses itself may go beyond ASCII (Console::TakesUnicode): the character
// set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG) is UTF-8 on POSIX; always on
// Windows.
bool TextTakesUnicode();

}  // namespace zentrel
