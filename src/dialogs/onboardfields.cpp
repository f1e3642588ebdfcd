/*
 * Turns the service's JSON list of onboard values into typed fields, and the text a user enters
 * back into JSON values. parseOnboardFields accepts a reply whole or refuses it whole. fieldText
 * and parseFieldInput then work on one field at a time, and parseFieldInput applies the type,
 * range and length that came with the reply. Nothing is kept between calls, and a refused reply or
 * input leaves its reason in error.
 */
#include "dialogs/onboardfields.h"

#include "dialogs/jsontext.h"

#include <QLocale>
#include <QObject>

#include <cmath>

namespace tessarix::dialogs {

// The fields are gathered in a local list that is moved out at the very end, so after a failure
// the caller's list still holds what it held before.
bool parseOnboardFields(const Json::Value& reply, std::vector<OnboardField>* fields, QString* error) {
    // JsonCpp allows a lookup by name only on an object or null. Any other reply is replaced by
    // null here, which then fails the array test.
    const Json::Value& list = reply.isObject() ? reply["fields"] : Json::Value::nullSingleton();
    if (!list.isArray()) {
        *error = QObject::tr("The service's reply holds no list of onboard values.");
        return false;
    }
    if (list.size() > static_cast<Json::ArrayIndex>(maxOnboardFields)) {
        *error = QObject::tr("The service sent %1 onboard values; a printer holds at most %2.")
                     .arg(list.size())
                     .arg(maxOnboardFields);
        return false;
    }
    std::vector<OnboardField> result;
    result.reserve(list.size());
    for (const Json::Value& entry : list) {
        OnboardField field;
        if (!entry.isObject() || !entry["name"].isString() || !entry["type"].isString()) {
            *error = QObject::tr("The service sent an onboard value without a name or type.");
            return false;
        }
        field.name = entry["name"].asString();
        field.label = entry["label"].isString() ? shownName(entry["label"].asString()) : shownName(field.name);
        const std::string type = entry["type"].asString();
        field.value = entry["value"];
        bool fits = false;
        if (type == "string") {
            field.type = OnboardField::Text;
            // A length of 0 means no limit to parseFieldInput.
            field.maxLength = intOf(entry["maxLength"], 0);
            fits = field.value.isString();
        } else if (type == "boolean") {
            field.type = OnboardField::Boolean;
            fits = field.value.isBool();
        } else if (type == "integer" || type == "number") {
            field.type = type == "integer" ? OnboardField::Integer : OnboardField::Number;
            if (!entry["min"].isNumeric() || !entry["max"].isNumeric()) {
                *error = QObject::tr("The service sent no range for '%1'.").arg(shownName(field.name));
                return false;
            }
            field.min = entry["min"].asDouble();
            field.max = entry["max"].asDouble();
            fits = field.value.isNumeric() && !field.value.isBool();
        } else {
            *error = QObject::tr("The service sent '%1' of an unknown type '%2'.")
                         .arg(shownName(field.name), shownName(type));
            return false;
        }
        if (!fits) {
            *error = QObject::tr("The service sent a value of the wrong type for '%1'.").arg(shownName(field.name));
            return false;
        }
        result.push_back(field);
    }
    *fields = std::move(result);
    return true;
}

QString fieldText(const OnboardField& field) {
    return field.type == OnboardField::Boolean ? QString() : displayText(field.value);
}

std::optional<Json::Value> parseFieldInput(const OnboardField& field, const QString& text, QString* error) {
    const QString trimmed = text.trimmed();
    switch (field.type) {
    case OnboardField::Text: {
        // The untrimmed text is measured and returned, because blanks at either end are part of a
        // text value.
        if (field.maxLength > 0 && text.size() > field.maxLength) {
            *error = QObject::tr("at most %1 characters").arg(field.maxLength);
            return std::nullopt;
        }
        // Each character from 0x20 to 0x7e takes one byte in UTF-8, so the length checked above is
        // also the length in bytes.
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
                *error = QObject::tr("only printable ASCII characters");
                return std::nullopt;
            }
        return Json::Value(toUtf8(text));
    }
    case OnboardField::Boolean: {
        if (trimmed == QLatin1String("true")) return Json::Value(true);
        if (trimmed == QLatin1String("false")) return Json::Value(false);
        *error = QObject::tr("true or false");
        return std::nullopt;
    }
    case OnboardField::Integer:
    case OnboardField::Number: {
        // The user's own way first ("0,5" in German), without group separators, which would make
        // "1.500" a thousand times more in one locale than in the other; then the printer's way.
        QLocale mine;
        // In a German locale "1.500" fails this first read, and the second one, in the C locale,
        // gives 1.5, the same number an English user gets.
        mine.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const auto read = [&](const QLocale& locale) {
            return field.type == OnboardField::Integer ? static_cast<double>(locale.toLongLong(trimmed, &ok))
                                                       : locale.toDouble(trimmed, &ok);
        };
        double number = read(mine);
        if (!ok) number = read(QLocale::c());
        // NaN compares false with both bounds and would pass the range check below, so values that
        // are not finite must be stopped here.
        if (!ok || !std::isfinite(number)) {
            *error = field.type == OnboardField::Integer ? QObject::tr("a whole number") : QObject::tr("a number");
            return std::nullopt;
        }
        // Both bounds are allowed values: with a range of 0 to 100, 0 and 100 pass and 101 does
        // not.
        if (number < field.min || number > field.max) {
            *error = QObject::tr("from %L1 to %L2").arg(field.min).arg(field.max);
            return std::nullopt;
        }
        // Whole numbers pass through a double so that both types share one range check; that is
        // exact up to 2^53 in magnitude.
        if (field.type == OnboardField::Integer) return Json::Value(static_cast<Json::Int64>(number));
        return Json::Value(number);
    }
    }
    return std::nullopt;
}

}  // namespace tessarix::dialogs
