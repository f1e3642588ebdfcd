// The shipped catalogues against the windows' texts as the translation tools find them in the
// sources: every text is there, translated, with the same placeholders.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>
#include <utility>

namespace {

// An entry counts as done only when type is empty and translation is not.
struct Entry {
    QString translation;
    QString type;  // "" when finished; "unfinished", "vanished" or "obsolete" otherwise
};
using Catalogue = std::map<std::pair<QString, QString>, Entry>;  // (context, source) -> entry

// Writes *error only on failure, so the caller must pass in an empty string and test it
// afterwards. A parse error still returns the entries read before it.
Catalogue read(const QString& path, QString* error) {
    Catalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    // Both outlive a loop turn: a context's name comes once, ahead of its messages, and a source
    // comes before its translation. Each translation is thus filed under the latest of both.
    QString context, source;
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Entry entry;
            // The attribute has to be read first, because readElementText moves the reader on to
            // the closing tag, where no attributes are left. It also raises an error on nested
            // elements, so a translation with plural forms inside fails the read.
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            // A later message with the same context and source replaces the earlier one.
            catalogue[{context, source}] = entry;
        }
    }
    if (xml.hasError()) *error = QStringLiteral("%1:%2: %3").arg(path).arg(xml.lineNumber()).arg(xml.errorString());
    return catalogue;
}

// Sorting lets a translation reorder its placeholders: "%2 of %1" and "%1 of %2" both give {%1,
// %2}. Repeats are kept, so using %1 twice differs from using it once, and %L1 differs from %1.
QStringList placeholders(const QString& text) {
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%L?\\d")).globalMatch(text);
    while (it.hasNext()) found << it.next().captured();
    found.sort();
    return found;
}

}  // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests, and if it fails Qt Test skips them. The new .ts file
    // supplies only the keys to look for; its translations are not compared.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        const QString fresh = dir_.filePath(QStringLiteral("fresh.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(TESSARIX_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                       QStringLiteral("none"), QStringLiteral(TESSARIX_SOURCES), QStringLiteral("-ts"), fresh});
        QVERIFY(lupdate.waitForFinished(60000));
        QCOMPARE(lupdate.exitCode(), 0);
        QString error;
        texts_ = read(fresh, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Guards against an extraction that finds next to nothing, which would let the comparison
        // loop pass with no work done.
        QVERIFY(texts_.size() > 100);
    }

    void everyTextIsTranslated_data() {
        QTest::addColumn<QString>("catalogue");
        for (const QString& path : QStringLiteral(TESSARIX_CATALOGUES).split(QLatin1Char(',')))
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
    // Walks the texts from the sources, so extra entries in a shipped catalogue are ignored.
    // Problems are gathered rather than failing at the first, so one run lists them all.
    void everyTextIsTranslated() {
        QFETCH(QString, catalogue);
        QString error;
        const Catalogue shipped = read(catalogue, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList problems;
        for (const auto& [key, fresh] : texts_) {
            const QString where = key.first + QStringLiteral(": ") + key.second;
            const auto found = shipped.find(key);
            // The missing case must come first, since the later branches dereference found.
            if (found == shipped.end())
                problems << QStringLiteral("missing  ") + where;
            else if (!found->second.type.isEmpty() || found->second.translation.isEmpty())
                problems << QStringLiteral("not done ") + where;
            else if (placeholders(found->second.translation) != placeholders(key.second))
                problems << QStringLiteral("placeholders differ ") + where;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private:
    QTemporaryDir dir_;
    Catalogue texts_;
};

// The guiless main needs no display, as nothing here creates a widget.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "catalogue_test.moc"
