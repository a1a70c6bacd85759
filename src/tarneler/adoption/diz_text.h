// The text of a FILE_ID.DIZ or DESC.SDI made into one files.bbs description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The DIZ read as code page 437 DOS text (a Ctrl-Z ends it, and with it the
// SAUCE record that ANSI art carries behind it): ANSI escape sequences and all
// other control bytes removed, line ends, tabs and CP437's hard blank (0xFF)
// taken as blanks, every run of blanks made one, the ends trimmed; then cut to
// at most `width` characters at the last blank that keeps it within the width
// (a first word longer than the width is cut at the width). Empty when no
// visible character is left.
std::string clean_diz(std::string_view raw, std::size_t width);
