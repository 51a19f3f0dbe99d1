// Where the file dialogs of the ticker, the editor and the converter open: the folder a file was
// last chosen in, in this run or the last one, else the user's home folder. Real dialogs on the
// offscreen platform, with a settings file and the home folder in temporary folders.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "converter_window.h"
#include "editor_window.h"
#include "tvkgui/remembered.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/ticker_window.h"

namespace {

QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The window of `program` keeping what it remembers in `memory`; its questions answered No,
// Discard or not at all, its messages dropped.
std::unique_ptr<QWidget> MakeWindow(const QString& program, const tvkgui::Memory& memory) {
    tvkeditor::EditorPrompts prompts;
    prompts.showError = [](const QString&) {};
    prompts.showMessage = [](const QString&) {};
    prompts.confirm = [](const QString&) { return true; };
    prompts.askSaveChanges = [] { return QMessageBox::Discard; };
    if (program == QStringLiteral("tvkticker")) {
        return std::make_unique<tvkticker::TForm1>(
            tvkticker::TickerSettings{.file = {}, .memory = memory}, prompts);
    }
    if (program == QStringLiteral("tvkeditor")) {
        return std::make_unique<tvkeditor::TForm1>(
            tvkeditor::EditorSettings{.file = {}, .memory = memory}, prompts);
    }
    return std::make_unique<tvktext::TForm1>(prompts, memory);
}

// Answers every file dialog that comes up while it lives: notes the folder it shows, then types
// `choice` as its file name and accepts, or cancels when there is no choice.
class FileDialogAnswerer {
  public:
    FileDialogAnswerer() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            folders << dialog->directory().absolutePath();
            if (choice.isEmpty()) {
                dialog->reject();
            } else {
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(choice);
                static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
            }
        });
        poll_.start(10);
    }

    QString choice;
    QStringList folders;

  private:
    QTimer poll_;
};

// Clicks `button` of `window` and returns the folder of the file dialog that came up.
QString DialogFolder(QWidget& window, const char* button, const QString& choice = {}) {
    FileDialogAnswerer answerer;
    answerer.choice = choice;
    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    return answerer.folders.value(0, QStringLiteral("no dialog"));
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void dialogOpensInTheFolderRemembered_data();
    void dialogOpensInTheFolderRemembered();
    void folderChosenIsWhereTheDialogsOpenNow();

  private:
    tvktest::TempDir home_;
};

void FileDialogsTest::initTestCase() {
    QApplication::setQuitOnLastWindowClosed(false);
    qputenv("HOME", home_.path().c_str());
}

void FileDialogsTest::dialogOpensInTheFolderRemembered_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("stored");  // "none", "folder" or "gone", since removed
    const char* buttons[][2] = {{"tvkticker", "BOpen"},
                                {"tvkeditor", "BLoad"},
                                {"tvkeditor", "BSave"},
                                {"tvktext", "BOpen"},
                                {"tvktext", "BGenerate"}};
    for (const auto& [program, button] : buttons) {
        for (const char* stored : {"none", "folder", "gone"}) {
            QTest::addRow("%s %s, %s", program, button, stored)
                << QString::fromLatin1(program) << QByteArray(button)
                << QString::fromLatin1(stored);
        }
    }
}

void FileDialogsTest::dialogOpensInTheFolderRemembered() {
    QFETCH(QString, program);
    QFETCH(QByteArray, button);
    QFETCH(QString, stored);
    const tvktest::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const auto settings = dir.Write(
        "settings.conf", stored == QStringLiteral("none")
                             ? std::string()
                             : "[General]\nfolder=" + (dir / stored.toStdString()).string() + "\n");

    const auto window = MakeWindow(program, tvkgui::Memory::InFile(QPath(settings)));
    window->show();

    const QString expected =
        stored == QStringLiteral("folder") ? QPath(dir / "folder") : QDir::homePath();
    QCOMPARE(DialogFolder(*window, button.constData()), expected);
    QCOMPARE(QDir::homePath(), QPath(home_.path()));
}

// In the same run and in the next one.
void FileDialogsTest::folderChosenIsWhereTheDialogsOpenNow() {
    struct Case {
        const char* program;
        const char* open;
        const char* save;  // none for the ticker
        const char* file;  // one the program opens
    };
    for (const Case c : {Case{"tvkticker", "BOpen", nullptr, "line.tvk"},
                         Case{"tvkeditor", "BLoad", "BSave", "picture.tvk"},
                         Case{"tvktext", "BOpen", "BGenerate", "text.txt"}}) {
        const QString program = QString::fromLatin1(c.program);
        const tvktest::TempDir dir;
        const QString settings = QPath(dir / "settings.conf");
        std::filesystem::create_directory(dir / "pictures");
        const QString chosen = QPath(dir.Write(std::string("pictures/") + c.file, "A"));
        const QString folder = QPath(dir / "pictures");
        {
            const auto window = MakeWindow(program, tvkgui::Memory::InFile(settings));
            window->show();
            QCOMPARE(DialogFolder(*window, c.open, chosen), QDir::homePath());
            if (c.save) QCOMPARE(DialogFolder(*window, c.save), folder);
            QCOMPARE(DialogFolder(*window, c.open), folder);
            QVERIFY(window->close());
        }

        const auto next = MakeWindow(program, tvkgui::Memory::InFile(settings));
        next->show();
        QCOMPARE(DialogFolder(*next, c.open), folder);
        if (c.save) QCOMPARE(DialogFolder(*next, c.save), folder);
    }
}

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
