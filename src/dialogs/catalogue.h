// The windows in the user's language: the dialog library's catalogue and Qt's own (standard
// buttons, the file dialog), chosen by the locale's environment, with the layout direction of
// the language. The launcher's console texts are not translated.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <functional>

namespace tessarix::dialogs {

// A catalogue of the dialog library. Its classes live in a namespace that the translation tools
// do not name in a catalogue's contexts: a text of "tessarix::dialogs::MakeDialog" is found
// under "MakeDialog" as well.
class Catalogue : public QTranslator {
    Q_OBJECT
public:
    explicit Catalogue(QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// Every text of the windows about 40 % longer and with accents, between brackets, to show a text
// that is cut off or not translatable: the language "x-pseudo".
class PseudoCatalogue : public QTranslator {
    Q_OBJECT
public:
    explicit PseudoCatalogue(QObject* parent = nullptr);

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// The pseudo-translation of text: "Close" -> "[Çlóšé ~~]".
QString pseudoTranslation(const QString& text);

// Whether context is one of the dialog library's.
bool isOurContext(const char* context);

// The languages the user asked for, most wanted first, as the environment says: the list in
// LANGUAGE ("de:fr"), else the first set of LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives
// "de_DE"). Empty for the C and POSIX locales. environment reads one variable.
QStringList preferredLanguages(const std::function<QString(const char* name)>& environment);

// Where the catalogues of the installed program (share/tessarix-ui/translations beside its bin
// folder) or of a build tree are.
QStringList catalogueDirectories();

// Installs the catalogues of the first preferred language that has one (none for English) with
// Qt's own of that language, and lays the windows out in its direction. Runs once; returns the
// language chosen, or "" for English.
QString useUserLanguage();

// The same for the given languages and catalogue directories (tests, screenshots).
QString useLanguage(const QStringList& languages, const QStringList& directories);

}  // namespace tessarix::dialogs
