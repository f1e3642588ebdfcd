/*
 * Picks the language of the windows from the locale variables and installs the translators for it.
 * useUserLanguage ties the steps together: preferredLanguages turns the environment into an
 * ordered list, catalogueDirectories says where to look, and useLanguage tries the languages in
 * turn until one can be served. Catalogue looks texts up in a loaded file, while PseudoCatalogue
 * derives them from the source text and needs no file. The application object must exist first,
 * since the directories and the translators' parent come from it.
 */
#include "dialogs/catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>

#include <algorithm>

namespace tessarix::dialogs {
namespace {

// Must stay an array: sizeof minus one is used as the length without the final zero, which a
// pointer would not give.
const char namespacePrefix[] = "tessarix::dialogs::";
const QString catalogueName = QStringLiteral("tessarix-ui");

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the locales that mean no translation.
QString languageOf(QString locale) {
    locale = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
    if (locale == QLatin1String("C") || locale == QLatin1String("POSIX")) return QString();
    return locale;
}

QString qtTranslationsPath() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

}  // namespace

bool isOurContext(const char* context) {
    return context && (qstrncmp(context, namespacePrefix, sizeof namespacePrefix - 1) == 0 ||
                       qstrcmp(context, "QObject") == 0);
}

QString pseudoTranslation(const QString& text) {
    // File dialog filters are patterns, not words.
    if (text.contains(QLatin1String(";;"))) return text;
    // The two strings are matched by index, so a letter added to one needs its partner at the same
    // place in the other.
    static const QString plain = QStringLiteral("aeiouycnsAEIOUYCS");
    static const QString accented = QStringLiteral("\u00e1\u00e9\u00ed\u00f3\u00fa\u00fd\u00e7\u00f1\u0161"
                                                   "\u00c1\u00c9\u00cd\u00d3\u00da\u00dd\u00c7\u0160");
    QString out;
    out.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Placeholders (%1, %L2) and markup stay as they are.
        if (c == QLatin1Char('%')) {
            int end = i + 1;
            if (end < text.size() && text.at(end) == QLatin1Char('L')) ++end;
            while (end < text.size() && text.at(end).isDigit()) ++end;
            out += text.mid(i, end - i);
            // The loop's own ++i then lands on end, the first character after the placeholder.
            i = end - 1;
            continue;
        }
        // An ampersand starts an entity only when a ';' follows with no space between: "&amp;" is
        // copied whole, while in "&File" the ampersand stays and the letters after it are still
        // accented.
        if (c == QLatin1Char('<') || (c == QLatin1Char('&') && text.indexOf(QLatin1Char(';'), i) > i &&
                                      !text.mid(i, text.indexOf(QLatin1Char(';'), i) - i).contains(QLatin1Char(' ')))) {
            const int end = text.indexOf(c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(';'), i);
            out += text.mid(i, end - i + 1);
            i = end;
            continue;
        }
        const int at = plain.indexOf(c);
        out += at >= 0 ? accented.at(at) : c;
    }
    // Lengthens the text by about 40 percent, rounded up; the 3 taken off are the brackets and the
    // space. 20 characters give 8 - 3 = 5 tildes, and 5 characters give the minimum of one.
    const int padding = std::max(1, static_cast<int>((text.size() * 4 + 9) / 10) - 3);
    return QLatin1Char('[') + out + QLatin1Char(' ') + QString(padding, QLatin1Char('~')) + QLatin1Char(']');
}

PseudoCatalogue::PseudoCatalogue(QObject* parent) : QTranslator(parent) {}

// A null string tells Qt that this translator has no answer, so texts of other contexts go on to
// the next translator or stay as written.
QString PseudoCatalogue::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!isOurContext(context) || !sourceText) return QString();
    return pseudoTranslation(QString::fromUtf8(sourceText));
}

Catalogue::Catalogue(QObject* parent) : QTranslator(parent) {}

// Looks under the full context first, then without the namespace, so "tessarix::dialogs::X" also
// finds entries filed under "X". The test is for null, not empty, because null is what marks a
// missing entry.
QString Catalogue::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const {
    const QString found = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!found.isNull() || !context) return found;
    const std::size_t prefix = sizeof namespacePrefix - 1;
    if (qstrncmp(context, namespacePrefix, prefix) != 0) return found;
    return QTranslator::translate(context + prefix, sourceText, disambiguation, n);
}

// LANGUAGE wins when it names at least one usable language: "de_AT:C:fr" gives de_AT, fr.
// Otherwise the first non-empty variable of the three decides alone, so LC_ALL=C gives an empty
// list even when LANG names a language.
QStringList preferredLanguages(const std::function<QString(const char* name)>& environment) {
    QStringList languages;
    for (const QString& entry : environment("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString language = languageOf(entry);
        if (!language.isEmpty()) languages << language;
    }
    if (!languages.isEmpty()) return languages;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment(name);
        if (value.isEmpty()) continue;
        const QString language = languageOf(value);
        return language.isEmpty() ? QStringList() : QStringList{language};
    }
    return {};
}

QStringList catalogueDirectories() {
    const QString bin = QCoreApplication::applicationDirPath();
    // Installed: <prefix>/bin and <prefix>/share; built: <build>/src/<unit> and <build>/share.
    return {QDir::cleanPath(bin + QStringLiteral("/../share/tessarix-ui/translations")),
            QDir::cleanPath(bin + QStringLiteral("/../../share/tessarix-ui/translations"))};
}

// Returns the entry as it was asked for, "de_AT" even when the "de" file served it, or an empty
// string when no translator was installed.
QString useLanguage(const QStringList& languages, const QStringList& directories) {
    for (const QString& language : languages) {
        if (language == QLatin1String("x-pseudo")) {
            QCoreApplication::installTranslator(new PseudoCatalogue(QCoreApplication::instance()));
            return language;
        }
        auto* ours = new Catalogue(QCoreApplication::instance());
        bool loaded = false;
        for (const QString& directory : directories)
            if ((loaded = ours->load(catalogueName + QLatin1Char('_') + language, directory))) break;
        // "de_AT" is served by "de"; English is the windows' own language.
        if (!loaded || ours->isEmpty()) {
            delete ours;
            // Ends the search instead of trying the next entry; otherwise "en_GB:de" would show
            // German to someone who prefers English.
            if (language.startsWith(QLatin1String("en"))) return QString();
            continue;
        }
        QCoreApplication::installTranslator(ours);
        // Qt's own texts come from a separate file. Without it the language still counts as
        // served.
        auto* qt = new QTranslator(QCoreApplication::instance());
        if (qt->load(QLatin1String("qtbase_") + language, qtTranslationsPath()))
            QCoreApplication::installTranslator(qt);
        else
            delete qt;
        QGuiApplication::setLayoutDirection(QLocale(language).textDirection());
        return language;
    }
    return QString();
}

// The static runs the choice once; later calls return the same answer without installing the
// translators again, and ignore later changes to the environment.
QString useUserLanguage() {
    static const QString chosen = useLanguage(
        preferredLanguages([](const char* name) { return qEnvironmentVariable(name); }), catalogueDirectories());
    return chosen;
}

}  // namespace tessarix::dialogs
