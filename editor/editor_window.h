#pragma once

// The editor's window: the pixel grid `field` above the buttons and boxes that open, save, resize
// and recolour the picture and find a column in it.

#include <QMessageBox>
#include <QWidget>
#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tvkeditor {

class PixelGridModel;
class PixelGridView;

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

    explicit TForm1(QWidget* parent = nullptr);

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
};

}  // namespace tvkeditor
