#pragma once

// A converter window in a temporary working folder that holds a glyph table, with the window's
// questions answered by the test and its messages and questions collected.

#include <gtest/gtest.h>

#include <memory>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "converter_window.h"
#include "textconv_test_support.h"
#include "tvktest/data_folders.h"

namespace textconvtest {

class WindowTest : public testing::Test {
  protected:
    WindowTest() : workingDirectory_(dir.path()) { WriteGlyphTable(dir, table); }

    // Creates the window, which loads the glyph table from the working folder.
    tvktext::ConverterWindow& OpenWindow() {
        tvkgui::Prompts prompts;
        prompts.chooseOpenFile = [this] { return openAnswer; };
        prompts.chooseSaveFile = [this] { return saveAnswer; };
        prompts.showError = [this](const QString& text) { errors << text; };
        prompts.showMessage = [this](const QString& text) { messages << text; };
        prompts.confirm = [this](const QString& question) {
            questions << question;
            return confirmAnswer;
        };
        form = std::make_unique<tvktext::ConverterWindow>(prompts, memory);
        form->show();
        return *form;
    }

    QPlainTextEdit& Memo() { return *form->findChild<QPlainTextEdit*>(QStringLiteral("txt")); }

    void Click(const char* buttonName) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(buttonName));
        ASSERT_NE(button, nullptr) << buttonName;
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
    std::unique_ptr<tvktext::ConverterWindow> form;

  private:
    tvktest::ScopedWorkingDirectory workingDirectory_;
};

}  // namespace textconvtest
