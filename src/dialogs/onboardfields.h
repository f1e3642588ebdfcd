// The onboard (EEPROM) values of a printer as the preferences form edits them.
#pragma once

#include <json/value.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tessarix::dialogs {

struct OnboardField {
    enum Type { Text, Integer, Number, Boolean };

    std::string name;
    QString label;
    Type type = Text;
    double min = 0;
    double max = 0;
    int maxLength = 0;
    Json::Value value;
};

// The most values a printer's onboard memory can hold: its EEPROM has 4 KiB and the smallest value
// takes several bytes; the printers known hold fewer than 100. A longer list is not a printer's.
constexpr int maxOnboardFields = 512;

// The fields of an "onboard.read" or "onboard.write" reply. A reply this window cannot show
// whole (more than maxOnboardFields fields, among others) gives false and says why.
bool parseOnboardFields(const Json::Value& reply, std::vector<OnboardField>* fields, QString* error);

// How the form shows a value of this field (booleans are check boxes and have no text).
QString fieldText(const OnboardField& field);

// The value the user's text stands for, or nothing with error set. Numbers are read as the
// user's locale writes them (without group separators) or with '.' as decimal point, as the
// printer's own documentation writes them.
std::optional<Json::Value> parseFieldInput(const OnboardField& field, const QString& text, QString* error);

}  // namespace tessarix::dialogs
