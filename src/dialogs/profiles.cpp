/*
 * Reads slicing profiles from the JSON files of a directory and describes them in one line.
 * loadProfiles passes each file through readProfileFile, which limits what is read, and then
 * parseProfile, which checks the known settings with checkKnown. A file that fails either step is
 * left out and reported, without stopping the others. When none is left, defaultProfile takes
 * their place.
 */
#include "dialogs/profiles.h"

#include "dialogs/jsontext.h"

#include <json/reader.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace tessarix::dialogs {
namespace {

// Profiles are small; a bigger file is a mistake, not a profile.
constexpr qint64 maxProfileBytes = 256 * 1024;

// With both flags false, any finite number from min to max will do. A boolean setting ignores min
// and max.
struct Known {
    const char* name;
    bool integer;
    bool boolean;
    double min;
    double max;
};

// Settings not in this table are accepted unchecked and stay in the profile.
const Known knownSettings[] = {
    {"layerHeight", false, false, 0.05, 1.0},
    {"infill", false, false, 0.0, 1.0},
    {"shells", true, false, 1, 10},
    {"extruderTemperature", true, false, 150, 280},
    {"raft", false, true, 0, 0},
    {"supports", false, true, 0, 0},
};

// The bytes of the profile file at path, read from what was opened: a name may lead anywhere (a
// link to /dev/zero, a FIFO), so the opened file must be a regular one, no bigger than a profile,
// and no more than that is read even if it grows meanwhile. The open never waits for a writer.
bool readProfileFile(const QString& path, QByteArray* bytes, QString* error) {
    // O_NOCTTY keeps a terminal device under this name from becoming the program's controlling
    // terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        *error = QObject::tr("not a regular file");
    } else if (info.st_size > maxProfileBytes) {
        *error = QObject::tr("larger than %1").arg(sizeText(maxProfileBytes));
    } else {
        // The one extra byte reveals a file that grew after fstat: if all 262145 bytes get filled,
        // the total exceeds the limit of 262144 and the file is refused.
        bytes->resize(static_cast<int>(maxProfileBytes) + 1);
        qint64 total = 0;
        while (total < bytes->size()) {
            // A read may return fewer bytes than asked for, so the loop goes on until the end of
            // the file or a full buffer.
            const ssize_t n = ::read(fd, bytes->data() + total, static_cast<std::size_t>(bytes->size() - total));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) *error = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            total += n;
        }
        bytes->truncate(static_cast<int>(total));
        if (total > maxProfileBytes) *error = QObject::tr("larger than %1").arg(sizeText(maxProfileBytes));
        // Success is judged by the error text, so the caller must pass in an empty string.
        ok = error->isEmpty();
    }
    ::close(fd);
    return ok;
}

bool checkKnown(const Known& known, const Json::Value& value, QString* error) {
    const QString name = QString::fromLatin1(known.name);
    if (known.boolean) {
        if (value.isBool()) return true;
        *error = QObject::tr("'%1' must be true or false").arg(name);
        return false;
    }
    if (!value.isNumeric() || value.isBool() || !std::isfinite(value.asDouble())) {
        *error = QObject::tr("'%1' must be a number").arg(name);
        return false;
    }
    const double number = value.asDouble();
    // A whole number may be written as a fraction: for shells 2.0 passes, 2.5 fails the floor test
    // and 11 is out of range.
    if ((known.integer && number != std::floor(number)) || number < known.min || number > known.max) {
        *error = QObject::tr("'%1' must be %2 from %3 to %4")
                     .arg(name, known.integer ? QObject::tr("a whole number") : QObject::tr("a number"))
                     .arg(known.min)
                     .arg(known.max);
        return false;
    }
    return true;
}

}  // namespace

// Sets a value for each entry of knownSettings, inside its range. No file is set, as the profile
// comes from none.
Profile defaultProfile() {
    Profile profile;
    profile.name = QStringLiteral("Standard");
    profile.settings["layerHeight"] = 0.2;
    profile.settings["infill"] = 0.1;
    profile.settings["shells"] = 2;
    profile.settings["extruderTemperature"] = 230;
    profile.settings["raft"] = false;
    profile.settings["supports"] = false;
    return profile;
}

// On failure the caller's profile is left untouched. The fallback name serves when the JSON has no
// name of its own; an empty name is an error.
bool parseProfile(const QByteArray& bytes, const QString& fallbackName, Profile* profile, QString* error) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    // This must follow strictMode, which writes a stackLimit of its own.
    builder.settings_["stackLimit"] = 32;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string parseErrors;
    if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &parseErrors)) {
        *error = QObject::tr("not valid JSON: %1").arg(fromUtf8(parseErrors).trimmed());
        return false;
    }
    if (!root.isObject()) {
        *error = QObject::tr("a profile must be a JSON object");
        return false;
    }
    Profile result;
    result.name = fallbackName;
    if (root.isMember("name")) {
        if (!root["name"].isString() || root["name"].asString().empty()) {
            *error = QObject::tr("'name' must be a non-empty text");
            return false;
        }
        result.name = fromUtf8(root["name"].asString());
        // The name is taken out so that settings holds slicing values alone.
        root.removeMember("name");
    }
    // A known setting may be missing; only those present are checked, and the first bad one
    // refuses the profile.
    for (const Known& known : knownSettings)
        if (root.isMember(known.name) && !checkKnown(known, root[known.name], error)) return false;
    result.settings = root;
    *profile = result;
    return true;
}

std::vector<Profile> loadProfiles(const QDir& directory, QStringList* problems) {
    std::vector<Profile> profiles;
    const QFileInfoList files =
        directory.exists() ? directory.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name)
                           : QFileInfoList();
    for (const QFileInfo& info : files) {
        // The error text must be new for each file, since readProfileFile takes leftover text for
        // a failure.
        QString error;
        Profile profile;
        QByteArray bytes;
        if (readProfileFile(info.filePath(), &bytes, &error) &&
            parseProfile(bytes, info.completeBaseName(), &profile, &error)) {
            profile.file = info.filePath();
            profiles.push_back(profile);
            continue;
        }
        if (problems) problems->append(QObject::tr("%1: %2").arg(info.fileName(), error));
    }
    // The result is never empty, even when the directory does not exist.
    if (profiles.empty()) profiles.push_back(defaultProfile());
    // Names that differ only in case, such as "Draft" and "draft", count as equal, and the stable
    // sort keeps them in file name order.
    std::stable_sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return profiles;
}

// The default profile gives "0.20 mm layers, 10 % infill, 2 shells, 230 °C". Raft and supports are
// named only when they are on.
QString profileSummary(const Profile& profile) {
    // Through a const reference a missing setting reads as null; a lookup on a non-const value
    // would add it to the profile.
    const Json::Value& s = profile.settings;
    QStringList parts;
    if (s["layerHeight"].isNumeric()) parts << QObject::tr("%1 mm layers").arg(s["layerHeight"].asDouble(), 0, 'f', 2);
    // Rounding matters here: 0.29 * 100 comes out just below 29, and cutting it off would show 28.
    if (s["infill"].isNumeric()) parts << QObject::tr("%1 % infill").arg(std::lround(s["infill"].asDouble() * 100));
    if (s["shells"].isNumeric()) {
        const int shells = s["shells"].asInt();
        parts << (shells == 1 ? QObject::tr("1 shell") : QObject::tr("%1 shells").arg(shells));
    }
    if (s["extruderTemperature"].isNumeric())
        parts << QObject::tr("%1 \u00b0" "C").arg(s["extruderTemperature"].asInt());
    if (s["raft"].isBool() && s["raft"].asBool()) parts << QObject::tr("raft");
    if (s["supports"].isBool() && s["supports"].asBool()) parts << QObject::tr("supports");
    return parts.isEmpty() ? QObject::tr("slicer defaults") : parts.join(QStringLiteral(", "));
}

}  // namespace tessarix::dialogs
