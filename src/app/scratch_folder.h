// Scratch save folders: the save folder of a headless run given no --data-dir, made fresh in the temporary
// folder and removed when the run ends. A run killed outright leaves its folder behind; the next run
// removes it, but only when the folder is provably such a leftover.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vel {

// The file a scratch folder is marked with when it is made. It names the folder it was written into
// (device and inode), so a copy of it elsewhere marks nothing.
inline constexpr std::string_view kScratchMarkerName = "velmora-scratch";
// How old a scratch folder must be before a new session takes it for a killed game's.
inline constexpr double kStaleScratchSeconds = 30;

// Makes a fresh scratch folder ("velmora-XXXXXX") in `tempDir` and marks it. Returns an empty path and
// fills `error` with one line when it cannot.
std::filesystem::path makeScratchFolder(const std::filesystem::path& tempDir, std::string& error);

// True when `dir` carries its own scratch marker.
bool isMarkedScratchFolder(const std::filesystem::path& dir);

// Takes the scratch marker out of `dir`, if it has one: a folder chosen as a save folder on purpose (with
// --data-dir) is never a leftover, whatever made it.
void unmarkScratchFolder(const std::filesystem::path& dir);

// Removes the leftover scratch folders in `tempDir`: a real folder (not a link) of ours named
// "velmora-XXXXXX", unchanged for `minAgeSeconds`, carrying its own marker, whose lock file exists and is
// held by no running game, and holding nothing but the files a game puts there (each a plain file). Any
// other folder, or anything else inside one, is left as it is; links are never followed.
void removeStaleScratchFolders(const std::filesystem::path& tempDir, double minAgeSeconds);

}  // namespace vel
