#pragma once

// The editor's window: the pixel grid `field` above the buttons and boxes that open, save, resize
// and recolour the picture and find a column in it.

#include <QString>
#include <QWidget>

#include "tvkgui/prompts.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tvkeditor {

class PixelGridModel;
class PixelGridView;

// How the window starts; the command line fills it.
struct EditorSettings {
    QString file;  // a picture file to open at start; none when empty
};

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Empty prompts are the dialogs `OD` and `SD` and message boxes over the window.
    explicit TForm1(const EditorSettings& settings = {}, tvkgui::Prompts prompts = {},
                    QWidget* parent = nullptr);

    // Start-up, once the window is shown: opens the settings' file, if any.
    void FormCreate();

    PixelGridModel& picture() { return *picture_; }

    // Opens a picture file into the grid, as the Open button does once a file is chosen.
    // On failure an error box names the file and the grid stays as it was.
    bool OpenPicture(const QString& path);
    // Saves the grid to a picture file, replacing the old file only once it is fully written.
    bool SavePicture(const QString& path);

  public slots:
    void fieldClick();
    void BSetColsClick();
    void FillSymbolChange();
    void BSaveClick();
    void BLoadClick();
    void BSetPosClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void ConnectControls();
    void FillDefaultPrompts();
    // Asks for a file name and saves there; false when cancelled or failed.
    bool SaveWithDialog();
    // With unsaved changes, asks whether to save them first. False when the user cancels.
    bool SaveChangesFirst();

    EditorSettings settings_;
    tvkgui::Prompts prompts_;
    PixelGridModel* picture_;
    PixelGridView* field;
    QPushButton* BLoad;
    QPushButton* BSave;
    QLabel* StaticText1;
    QLineEdit* ColsCount;
    QPushButton* BSetCols;
    QLabel* StaticText2;
    QLineEdit* FillSymbol;
    QLabel* StaticText3;
    QLineEdit* CurrCol;
    QPushButton* BSetPos;
    QFileDialog* SD;
    QFileDialog* OD;
};

}  // namespace tvkeditor
