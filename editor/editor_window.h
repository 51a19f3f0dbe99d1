#pragma once

// The editor's window: the pixel grid `field` above the buttons and boxes that open, save, resize
// and recolour the picture and find a column in it.

#include <QMessageBox>
#include <QWidget>
#include <functional>

#include "editor_dialogs.h"
#include "picture_tools.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tvkeditor {

class PixelGridModel;
class PixelGridView;
class PlayStrip;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* Caption = "Создание изображений для Tarvik";

    // How the window asks the user and tells them of failures. They default to the dialogs
    // `SD` and `OD` and to message boxes; tests put their own answers in.
    struct Questions {
        std::function<QString()> saveFileName;                     // empty when the user cancels
        std::function<QString()> openFileName;                     // empty when the user cancels
        std::function<QMessageBox::StandardButton()> saveChanges;  // Save, Discard or Cancel
        std::function<void(const QString&)> showError;
    };
    Questions ask;
    // The same for the dialogs of the commands in the menus.
    EditorRequests requests;

    explicit TForm1(QWidget* parent = nullptr);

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
    // Takes an image as the new picture, at the threshold `requests` asks for; one undo step.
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
    void SetDefaultRequests();
    void ShowFileName(const QString& path);
    void FitHeight();
    void BuildControls();
    void ConnectControls();
    void SetDefaultQuestions();
    // Asks for a file name and saves there; false when cancelled or failed.
    bool SaveWithDialog();
    // With unsaved changes, asks whether to save them first. False when the user cancels.
    bool SaveChangesFirst();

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
