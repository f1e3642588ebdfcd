// Slicing profiles: one JSON file per profile in the profile directory.
//
// A profile file is a JSON object: an optional "name" (the file's base name otherwise) and the
// slicer settings beside it. The settings the make dialog knows are checked (see profiles.cpp);
// others are passed to the service as they are.
#pragma once

#include <json/value.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessarix::dialogs {

struct Profile {
    QString name;
    QString file;  // empty for the built-in profile
    Json::Value settings{Json::objectValue};
};

// What a directory without usable profiles offers.
Profile defaultProfile();

// The profiles in directory, sorted by name. Files that cannot be used are left out and
// described in problems. A missing or empty directory, or one without a usable profile, gives
// the built-in default alone.
std::vector<Profile> loadProfiles(const QDir& directory, QStringList* problems);

// A profile read from one file's bytes; on failure returns false and sets error.
bool parseProfile(const QByteArray& bytes, const QString& fallbackName, Profile* profile, QString* error);

// "0.20 mm layers, 10 % infill, 2 shells, raft".
QString profileSummary(const Profile& profile);

}  // namespace tessarix::dialogs
