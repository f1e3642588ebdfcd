// The windows in the user's language: the language is taken from the environment, German and
// Arabic have every text of every window (Arabic right to left), and with every text 40 % longer
// nothing is cut off.
#include "simfixture.h"

#include "dialogs/catalogue.h"
#include "dialogs/dialogwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <map>
#include <memory>
#include <set>

using namespace dialogs_test;
using tessarix::dialogs::Catalogue;
using tessarix::dialogs::DialogWindow;

namespace {

// The shipped catalogue, noting every text of the windows it lacks.
class CheckedCatalogue : public Catalogue {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        const QString found = Catalogue::translate(context, sourceText, disambiguation, n);
        if (found.isEmpty() && tessarix::dialogs::isOurContext(context))
            missing.insert(QStringLiteral("%1: %2").arg(QString::fromUtf8(context), QString::fromUtf8(sourceText)));
        return found;
    }
    mutable std::set<QString> missing;
};

const QStringList windows{"controlPanel",    "directControls",  "makeGCodeDialog",
                          "makeThingDialog", "firmwareUpload", "onboardPreferences"};

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tessarix::Tessarix::initialize(); }
    void cleanup() {
        closeAllWindows();
        for (QTranslator* translator : installed_) QCoreApplication::removeTranslator(translator);
        installed_.clear();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void theLanguageComesFromTheEnvironment_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing set") << "" << "" << "" << "" << QStringList{};
        QTest::newRow("LANG") << "" << "" << "" << "de_DE.UTF-8" << QStringList{"de_DE"};
        QTest::newRow("LC_MESSAGES over LANG") << "" << "" << "ar_EG.UTF-8" << "de_DE.UTF-8" << QStringList{"ar_EG"};
        QTest::newRow("LC_ALL over both") << "" << "de_AT@euro" << "ar_EG" << "fr_FR" << QStringList{"de_AT"};
        QTest::newRow("LANGUAGE list first") << "ar:de" << "fr_FR.UTF-8" << "" << "" << QStringList{"ar", "de"};
        QTest::newRow("C locale") << "" << "C.UTF-8" << "" << "de_DE" << QStringList{};
        QTest::newRow("empty entries") << "::de::" << "" << "" << "" << QStringList{"de"};
    }
    void theLanguageComesFromTheEnvironment() {
        QFETCH(QString, language);
        QFETCH(QString, all);
        QFETCH(QString, messages);
        QFETCH(QString, lang);
        QFETCH(QStringList, expected);
        const std::map<std::string, QString> environment{
            {"LANGUAGE", language}, {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
        QCOMPARE(tessarix::dialogs::preferredLanguages([&](const char* name) { return environment.at(name); }),
                 expected);
    }

    // Every window, with a printer and without, shows no text the catalogue lacks; Arabic lays
    // the windows out right to left.
    void everyWindowIsTranslated_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("key");
        for (const char* language : {"de", "ar"})
            for (const QString& window : windows)
                for (const char* key : {"dual-01", "model-x", ""})
                    QTest::addRow("%s %s %s", language, qPrintable(window), key)
                        << QString::fromLatin1(language) << window << QString::fromLatin1(key);
    }
    void everyWindowIsTranslated() {
        QFETCH(QString, language);
        QFETCH(QString, window);
        QFETCH(QString, key);
        auto* catalogue = new CheckedCatalogue;
        catalogue->setParent(this);
        QVERIFY(catalogue->load(QStringLiteral("tessarix-ui_") + language, QStringLiteral(TESSARIX_CATALOGUE_DIR)));
        QCoreApplication::installTranslator(catalogue);
        installed_.push_back(catalogue);
        QGuiApplication::setLayoutDirection(QLocale(language).textDirection());

        Sim sim;
        Service s(sim.address());
        showWindow(s, window, key.isEmpty() ? nullptr : s.printer(key.toStdString()));
        QWidget* shown = findWindow(window);
        QVERIFY(shown);
        QCoreApplication::sendPostedEvents();  // what the window posted to itself (its layout), before it is looked at
        // What the windows say after a request, too.
        if (window == QLatin1String("directControls") && key == QLatin1String("dual-01")) click(shown, "home");
        QVERIFY2(catalogue->missing.empty(), qPrintable(QStringList(catalogue->missing.begin(), catalogue->missing.end()).join(QLatin1Char('\n'))));
        QCOMPARE(shown->layoutDirection(), language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // The shipped catalogues are found where a build puts them, and the user's choice installs
    // them with Qt's own.
    void theChosenLanguageIsInstalled() {
        const QString chosen =
            tessarix::dialogs::useLanguage({QStringLiteral("fr"), QStringLiteral("de_CH")}, {QStringLiteral(TESSARIX_CATALOGUE_DIR)});
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) installed_.push_back(translator);
        QCOMPARE(chosen, QStringLiteral("de_CH"));
        QCOMPARE(QCoreApplication::translate("tessarix::dialogs::MakeDialog", "Make Object"), QStringLiteral("Objekt erstellen"));
        // Qt's own catalogue of the language comes with it (when installed).
        const QString qtClose = QCoreApplication::translate("QPlatformTheme", "Close");
        QVERIFY2(qtClose == QLatin1String("Close") || qtClose == QStringLiteral("Schließen"), qPrintable(qtClose));
    }

    // With every text 40 % longer, every text of every window still shows whole, and every text of
    // the windows' own is translatable.
    void longerTextsAreNotCutOff_data() {
        QTest::addColumn<QString>("window");
        for (const QString& window : windows) QTest::newRow(qPrintable(window)) << window;
    }
    void longerTextsAreNotCutOff() {
        QFETCH(QString, window);
        auto* pseudo = new tessarix::dialogs::PseudoCatalogue(this);
        QCoreApplication::installTranslator(pseudo);
        installed_.push_back(pseudo);
        Sim sim;
        Service s(sim.address());
        showWindow(s, window, s.printer("dual-01"));
        QWidget* shown = findWindow(window);
        QVERIFY(shown);
        QCoreApplication::sendPostedEvents();  // what the window posted to itself (its layout), before it is looked at
        QVERIFY2(shown->windowTitle().startsWith(QLatin1Char('[')), qPrintable(shown->windowTitle()));
        int checked = 0;
        for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            QVERIFY2(button->width() >= button->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 %2 < %3").arg(button->text()).arg(button->width()).arg(button->sizeHint().width())));
            // Axis buttons are named by their symbols; Close is Qt's own.
            if (!button->objectName().startsWith(QLatin1String("jog")) && button->objectName() != QLatin1String("close"))
                QVERIFY2(button->text().contains(QLatin1Char('[')), qPrintable(button->text()));
            ++checked;
        }
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            const QSize need = label->wordWrap() ? QSize(0, label->heightForWidth(label->contentsRect().width()))
                                                 : label->sizeHint();
            QVERIFY2(label->width() >= need.width() && label->height() >= need.height() - 2,
                     qPrintable(QStringLiteral("%1: %2x%3 < %4x%5").arg(label->text()).arg(label->width()).arg(label->height())
                                    .arg(need.width()).arg(need.height())));
            ++checked;
        }
        for (QFormLayout* form : shown->findChildren<QFormLayout*>())
            for (int row = 0; row < form->rowCount(); ++row)
                if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
                    if (auto* label = qobject_cast<QLabel*>(item->widget()))
                        QVERIFY2(label->text().contains(QLatin1Char('[')) || label->text().contains(QStringLiteral("Dual")),
                                 qPrintable(label->text()));
        QVERIFY(checked >= 3);
    }

private:
    std::vector<QTranslator*> installed_;
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
