#pragma once

// The editor's window: the pixel grid `field` above the buttons and boxes that open, save, resize
// and recolour the picture and find a column in it.

#include <QString>
#include <QWidget>
#include <span>

#include "editor_dialogs.h"
#include "picture_tools.h"
#include "tvkgui/remembered.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tvkeditor {

class PixelGridModel;
class PixelGridView;
class PlayStrip;

// How the window starts; the command line fills it.
struct EditorSettings {
    QString file;                // a picture file to open at start; none when empty
    tvkgui::Memory memory = {};  // where the window puts itself and its dialogs' folder
};

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Empty prompts are the dialogs `OD` and `SD`, the menu commands' own dialogs and message
    // boxes over the window.
    explicit TForm1(const EditorSettings& settings = {}, EditorPrompts prompts = {},
                    QWidget* parent = nullptr);

    // Start-up, once the window is shown: opens the settings' file, if any.
    void FormCreate();

    PixelGridModel& picture() { return *picture_; }

    // Opens a picture file into the grid, as the Open button does once a file is chosen.
    // On failure an error box names the file and the grid stays as it was.
    bool OpenPicture(const QString& path);
    // Saves the grid to a picture file, replacing the old file only once it is fully written.
    bool SavePicture(const QString& path);

    // The commands of the menus. The tools, Copy and Cut work on the selected columns, or on
    // the whole picture when no more than one cell is selected; Insert, Paste and the text
    // stamp put their columns in before the current one.
    void ApplyTool(tvk::Tool tool);
    void InsertColumn();
    void DeleteColumns();
    void CopyColumns();
    void CutColumns();
    bool PasteColumns();
    bool StampText(const TextStamp& stamp);
    // Takes an image as the new picture, at the threshold askImageThreshold gives; one undo step.
    bool OpenImage(const QString& path);
    bool SavePng(const QString& path, const PngLook& look);
    // Saves to the file last opened or saved, asking for a name when there is none.
    bool Save();
    // The file last opened or saved; empty when there is none.
    const QString& fileName() const { return fileName_; }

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
    static constexpr int ClientWidth = 866;
    struct ColumnRange {
        int first;
        int count;
    };
    // The selected columns, or all of them.
    ColumnRange ChosenColumns() const;
    int CurrentColumn() const;
    void RemoveColumns(ColumnRange range, const QString& name);
    void ShowColumnCount();
    bool InsertAtCurrent(std::span<const tvk::ColumnByte> columns, const QString& name);
    void BuildMenus();
    void FillCommandPrompts();
    void ShowFileName(const QString& path);
    // Notes the folder of a file the user chose (none when empty), where the file dialogs open
    // from now on.
    void NoteFolderOf(const QString& path);
    void FitHeight();
    void BuildControls();
    void ConnectControls();
    void FillDefaultPrompts();
    // Asks for a file name and saves there; false when cancelled or failed.
    bool SaveWithDialog();
    // With unsaved changes, asks whether to save them first. False when the user cancels.
    bool SaveChangesFirst();

    EditorSettings settings_;
    EditorPrompts prompts_;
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
    PlayStrip* play_;
    QString fileName_;
};

}  // namespace tvkeditor
