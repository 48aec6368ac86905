#pragma once

namespace zentrel {

// Whether standard error is shown to a person (a terminal or console) rather than kept in a file or pipe,
// where a line redrawn in place would only leave clutter.
bool StandardErrorIsTerminal();

// Whether standard output is a terminal or console.
bool StandardOutputIsTerminal();

}  // namespace zentrel
