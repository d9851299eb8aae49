#pragma once

// Writes one key of the settings file back, leaving every other byte of the file as the
// player wrote it: comments, blank lines, order, spacing, line ends, and any value the
// game could not read. The one file the game ever writes; the brightness calibration
// uses it to keep the gamma the player chose.
//
// The file is read with the settings reader's rules (app/Settings.h): sections in square
// brackets, names compared without regard to case, ';' or '#' starting a comment line,
// a ';' after a blank starting a comment within a line. The reader takes the first line
// of a key, so that is the line replaced. Before a number, a '#' after a blank also ends
// the value: the reader takes only the number, and the player's note stays (after a word
// the reader would take the note as part of the value, so there it goes with the value).

#include <string>

// The text with the key's value replaced (its name, spacing and trailing comment kept).
// Without such a key the line "key = value" goes right after the first header of the
// section, and without the section, the section and the line are appended at the end.
std::string withSettingReplaced(const std::string& text, const std::string& section, const std::string& key,
                                const std::string& value);

// Where a save through path lands, as a full path: path itself, or the file at the end of
// its chain of symbolic links (relative links read from the folder each lies in).
std::string settingsFileTarget(const std::string& path);

// The file at path with the key replaced. Through a link, the file the links lead to is
// replaced and every link stays as it was. The new text goes into a temporary file in
// the same folder, with the old file's permissions, flushed to the disk and renamed over
// the old one; on any failure the temporary file is removed and the old file stays byte
// for byte. A missing file is made with the one line.
//
// Only the player's file is written: a link that leads into the game's own data (a
// folder holding the level file, positions.ini) leads to the shipped settings, which
// are left alone. Returns an empty string on success, otherwise one line for the
// player: what went wrong or why the file is not theirs, naming the real file.
std::string saveSetting(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
