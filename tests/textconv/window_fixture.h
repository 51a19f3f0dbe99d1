#pragma once

// A converter window in a temporary working folder that holds a glyph table, with the window's
// questions answered by the test and its messages and questions collected; for the QtTest tests.

#include <QByteArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

#include "converter_window.h"
#include "textconv_test_support.h"
#include "tvktest/data_folders.h"
#include "tvktest/display_frames.h"

namespace textconvtest {

// A picture as hex (see tvktest::Hex); "none" when there is no picture.
inline QByteArray Hex(const std::optional<tvk::ColumnImage>& picture) {
    return picture ? tvktest::Hex(*picture) : QByteArray("none");
}

// The names in a folder, to show that nothing was left behind in it.
inline QStringList FolderContents(const std::filesystem::path& folder) {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names << ToQString(entry.path().filename());
    }
    names.sort();
    return names;
}

class WindowFixture {
  public:
    WindowFixture() : workingDirectory_(dir.path()) { WriteGlyphTable(dir, table); }

    // Creates the window, which loads the glyph table from the working folder.
    tvktext::TForm1& OpenWindow() {
        tvkgui::Prompts prompts;
        prompts.chooseOpenFile = [this] { return openAnswer; };
        prompts.chooseSaveFile = [this] { return saveAnswer; };
        prompts.showError = [this](const QString& text) { errors << text; };
        prompts.showMessage = [this](const QString& text) { messages << text; };
        prompts.confirm = [this](const QString& question) {
            questions << question;
            return confirmAnswer;
        };
        form = std::make_unique<tvktext::TForm1>(prompts, memory);
        form->show();
        return *form;
    }

    QPlainTextEdit& Memo() { return *form->findChild<QPlainTextEdit*>(QStringLiteral("txt")); }

    void Click(const char* buttonName) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(buttonName));
        QVERIFY2(button != nullptr, buttonName);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Opens `path` into the memo through the Open button.
    void OpenFile(const std::filesystem::path& path) {
        openAnswer = ToQString(path);
        Click("BOpen");
    }

    // Writes the memo to `path` through the Create button.
    void Generate(const std::filesystem::path& path) {
        saveAnswer = ToQString(path);
        Click("BGenerate");
    }

    tvktest::ScopedNoInstalledData noInstalledData;
    tvktest::TempDir dir;
    tvk::GlyphTable table = DistinctTable();
    QString openAnswer;
    QString saveAnswer;
    QStringList errors;
    QStringList messages;
    QStringList questions;
    bool confirmAnswer = true;
    tvkgui::Memory memory;  // remembers nothing unless a test points it at a file
    std::unique_ptr<tvktext::TForm1> form;

  private:
    tvktest::ScopedWorkingDirectory workingDirectory_;
};

}  // namespace textconvtest
