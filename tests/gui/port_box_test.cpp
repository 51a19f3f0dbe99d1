// The port box over the port finder pointed at a made-up /dev and /sys in a temporary folder, on
// the offscreen platform.

#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "tvk/port_list.h"
#include "tvkgui/port_box.h"
#include "tvktest/temp_dir.h"

namespace {

// A made-up machine whose USB serial ports the test plugs in.
class Machine {
  public:
    Machine() { std::filesystem::create_directories(dir / "dev"); }
    void Plug(const char* name) { std::ofstream(dir / "dev" / name).put('\n'); }
    QString Port(const char* name) const {
        return QString::fromStdString((dir / "dev" / name).string());
    }
    tvkgui::PortBox::PortFinder Finder() const {
        return [this] { return tvk::FindSerialPorts(dir / "dev", dir / "sys"); };
    }

    tvktest::TempDir dir;
};

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

}  // namespace

class PortBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void showsThePortGivenAmongThoseFound();
    void aTypedNameIsThePortAndNotListed();
    void portsPluggedInLaterAreListedWhenTheListOpens();
};

void PortBoxTest::showsThePortGivenAmongThoseFound() {
    struct Case {
        const char* given;  // a port of the made-up /dev when found, else as it stands
        int index;          // of the given port in the list; -1 when not there
    };
    for (const Case c : {Case{"ttyUSB1", 1}, Case{"COM1", -1}, Case{"", -1}}) {
        Machine machine;
        machine.Plug("ttyUSB1");
        machine.Plug("ttyUSB0");
        const QString port = c.index >= 0 ? machine.Port(c.given) : QString::fromLatin1(c.given);

        tvkgui::PortBox box(port, machine.Finder());

        QVERIFY(box.isEditable());
        QCOMPARE(Items(box), (QStringList{machine.Port("ttyUSB0"), machine.Port("ttyUSB1")}));
        QCOMPARE(box.currentText(), port);
        QCOMPARE(box.currentIndex(), c.index);
    }
}

void PortBoxTest::aTypedNameIsThePortAndNotListed() {
    Machine machine;
    machine.Plug("ttyACM0");
    tvkgui::PortBox box(QStringLiteral("COM1"), machine.Finder());
    box.show();
    box.lineEdit()->selectAll();
    QTest::keyClicks(box.lineEdit(), QStringLiteral("/dev/ttyAMA0"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(box.currentText(), QStringLiteral("/dev/ttyAMA0"));
    QCOMPARE(Items(box), QStringList{machine.Port("ttyACM0")});
}

void PortBoxTest::portsPluggedInLaterAreListedWhenTheListOpens() {
    Machine machine;
    tvkgui::PortBox box(QStringLiteral("COM3"), machine.Finder());
    box.show();
    QCOMPARE(box.count(), 0);

    machine.Plug("ttyUSB0");
    box.showPopup();
    QCOMPARE(Items(box), QStringList{machine.Port("ttyUSB0")});
    QCOMPARE(box.currentText(), QStringLiteral("COM3"));
    box.hidePopup();

    box.setCurrentIndex(0);  // picked from the list
    QCOMPARE(box.currentText(), machine.Port("ttyUSB0"));
}

QTEST_MAIN(PortBoxTest)
#include "port_box_test.moc"
