#pragma once

// The converter's window: a memo for the text, a button that opens a text file into it and one
// that writes the memo as a picture file.

#include <functional>

#include <QWidget>

#include "tvk/display.h"

class QFileDialog;
class QPlainTextEdit;
class QPushButton;

namespace tvktext {

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // How the window asks the user things. An empty member uses the real dialog or message box;
    // tests put their own answers here.
    struct Prompts {
        std::function<QString()> openFileName;  // "" when cancelled
        std::function<QString()> saveFileName;  // "" when cancelled
        std::function<void(const QString&)> error;
        std::function<void(const QString&)> message;
    };

    // Loads the glyph table from the working directory; when it is missing, says so and goes on
    // with an all-dark table.
    explicit TForm1(Prompts prompts = {}, QWidget* parent = nullptr);

    // Replaces the memo's text with the lines of a text file the user picks.
    void BOpenClick();
    // Asks for a picture file name and writes the memo's picture there.
    void BGenerateClick();

  private:
    void TextConversion(const QString& outputPath);

    tvk::GlyphTable table{};
    Prompts prompts_;

    QPlainTextEdit* txt = nullptr;
    QPushButton* BOpen = nullptr;
    QPushButton* BGenerate = nullptr;
    QFileDialog* OD = nullptr;
    QFileDialog* SD = nullptr;
};

}  // namespace tvktext
