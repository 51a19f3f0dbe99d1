#pragma once

// The converter's window: a memo for the text, a button that opens a text file into it and one
// that writes the memo as a picture file.

#include <QWidget>

#include "tvk/display.h"
#include "tvkgui/prompts.h"
#include "tvkgui/remembered.h"

class QCloseEvent;
class QFileDialog;
class QPlainTextEdit;
class QPushButton;

namespace tvktext {

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Loads the glyph table from the working directory; when it is missing, says so and goes on
    // with an all-dark table. Empty prompts are the dialogs `OD` and `SD` and message boxes.
    // `memory` keeps the window's place and the folder its dialogs open in.
    explicit TForm1(tvkgui::Prompts prompts = {}, tvkgui::Memory memory = {},
                    QWidget* parent = nullptr);

    // Replaces the memo's text with the lines of a text file the user picks.
    void BOpenClick();
    // Asks for a picture file name and writes the memo's picture there. Without a glyph table
    // the picture would be all dark, so the user is asked first whether to go on.
    void BGenerateClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void TextConversion(const QString& outputPath);
    // Notes the folder of a file the user chose (none when empty), where both dialogs open from
    // now on.
    void NoteFolderOf(const QString& path);

    tvk::GlyphTable table{};
    bool tableLoaded_ = false;
    tvkgui::Prompts prompts_;
    tvkgui::Memory memory_;

    QPlainTextEdit* txt = nullptr;
    QPushButton* BOpen = nullptr;
    QPushButton* BGenerate = nullptr;
    QFileDialog* OD = nullptr;
    QFileDialog* SD = nullptr;
};

}  // namespace tvktext
