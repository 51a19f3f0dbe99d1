// What every window program sets up at start: its desktop entry's name, its icon, and the
// language of the system locale, Qt's own texts included, so that dialog buttons match the
// windows' language. Run in the tests' locale (C.UTF-8: Russian), and with TVK_WINDOW_LANGUAGE=en
// in an English one.

#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include "tvkgui/application.h"
#include "tvkgui/messages.h"

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    void windowProgramIsNamedIconedAndSpeaksTheLocalesLanguage() {
        const bool english = qgetenv("TVK_WINDOW_LANGUAGE") == "en";
        QCOMPARE(QLocale::system().language() == QLocale::English, english);
        tvkgui::SetUpWindowProgram(*qApp, QStringLiteral("tvkticker"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("tvkticker"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());

        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                 QDialogButtonBox::Save | QDialogButtonBox::Discard);
        if (english) {
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
            QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Save"));
            QCOMPARE(tvkgui::ErrorCaption(), QStringLiteral("Error"));
        } else {
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
            QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
            QCOMPARE(tvkgui::ErrorCaption(), QStringLiteral("Ошибка"));
        }
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"
