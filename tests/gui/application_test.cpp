// What every window program sets up at start: its desktop entry's name, its icon, and Qt's own
// texts in Russian, so that dialog buttons match the windows' language.

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include "tvkgui/application.h"

class ApplicationTest : public QObject {
    Q_OBJECT

  private slots:
    void windowProgramIsNamedIconedAndRussian() {
        tvkgui::SetUpWindowProgram(*qApp, QStringLiteral("tvkticker"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("tvkticker"));
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());

        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                 QDialogButtonBox::Save | QDialogButtonBox::Discard);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
    }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"
