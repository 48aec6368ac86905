#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrel::unpack {

// An entry's name is untrusted: it comes from the cache file, which anyone may have written. These turn it
// into a path that stays inside the output folder on every system, however the name is made.
//
// The name is split into folders at every '/' and '\'. Empty components, "." and ".." are dropped, and with
// them any root: a leading separator (absolute and UNC paths), a device prefix ("\\?\", "\\.\", "\??\") and a
// drive ("C:"). Within a component, every character that Windows does not allow in a name or that would
// steer a terminal becomes '_': controls (C0, DEL, C1), NUL, < > : " | ? * (so no ':' stream either), a
// surrogate without its partner, and the line and bidirectional controls. Trailing dots and spaces, which
// Windows drops, are removed; a Windows device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$,
// with any extension) gets a leading '_'. A component left empty becomes "_", and so does a name of which
// nothing is left.
struct SafeName {
  std::vector<std::u16string> components;  // the folders, then the file's own name; empty for an empty name
  bool changed = false;                    // the path is not the stored name with '\' read as '/'
};

// `name` is the name proper, without its terminating NUL.
SafeName MakeSafeName(std::u16string_view name);

// The components joined by '/', as the listing shows a path inside the output folder.
std::u16string JoinComponents(const std::vector<std::u16string>& components);

}  // namespace zentrel::unpack
