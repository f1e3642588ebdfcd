// Whether the settings file may be written. The settings live in the user's home, which may be
// shared: a symbolic link that another user put in place of the file would have the dialogs
// rewrite whatever it points to. Header-only, so that the launcher and its tests use one rule.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tessarix::ui {

// Why the settings must not be written at path, or "" when they may: a symbolic link there that
// this user does not own (a link of the user's own, or no link, is written as before).
inline std::string settingsFileProblem(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::string();
    if (link.st_uid == ::geteuid()) return std::string();
    return "a symbolic link of another user (uid " + std::to_string(link.st_uid) + ")";
}

}  // namespace tessarix::ui
