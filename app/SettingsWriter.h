#pragma once

// Writes one key of the settings file back, leaving every other byte of the file as the
// player wrote it: comments, blank lines, order, spacing, line ends, and any value the
// game could not read. The one file the game ever writes; the brightness calibration
// uses it to keep the gamma the player chose.
//
// The file is read with the settings reader's rules (app/Settings.h): sections in square
// brackets, names compared without regard to case, ';' or '#' starting a comment line,
// a ';' after a blank starting a comment within a line. The reader takes the first line
// of a key, so that is the line replaced.

#include <string>

// The text with the key's value replaced (its name, spacing and trailing comment kept).
// Without such a key the line "key = value" goes right after the first header of the
// section, and without the section, the section and the line are appended at the end.
std::string withSettingReplaced(const std::string& text, const std::string& section, const std::string& key,
                                const std::string& value);

// The file at path with the key replaced, written in place (through a link to the
// player's own file, which stays a link). A missing file is made with the one line.
// Returns an empty string on success, otherwise what went wrong, for the player.
std::string saveSetting(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
