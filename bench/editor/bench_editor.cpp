// Opens, scrolls, saves, inverts (and undoes that), resizes wide pictures in the editor's window
// and prints how long each step takes and the peak memory of the process so far.

#include <sys/resource.h>

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "editor_window.h"
#include "picture_file.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The figure is the high-water mark of the whole process and never falls, so a step that needs
// less memory than an earlier one repeats the earlier peak.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Report(const char* step, double milliseconds) {
    std::printf("%-44s %9.1f ms   peak memory %7.1f MB\n", step, milliseconds, PeakMegabytes());
}

// Values wrap at 256: column 7 gets 259, stored as 3. Neighbouring columns differ, so the picture
// has no long uniform runs.
tvk::ColumnImage Pattern(int columns) {
    tvk::ColumnImage image(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<tvk::ColumnByte>(i * 37);
    return image;
}

// Draws at once instead of queueing a paint, then handles the events still pending, so the cost of
// both falls inside the step being timed.
void Repaint(QWidget* view) {
    view->repaint();
    QApplication::processEvents();
}

// Opens a picture of `columns` columns and shows it, scrolls through it, saves it.
void OpenScrollSave(tvkeditor::TForm1& form, const QTemporaryDir& dir, int columns) {
    const QString source = dir.filePath(QStringLiteral("wide-%1.tvk").arg(columns));
    const QString copy = dir.filePath(QStringLiteral("copy-%1.tvk").arg(columns));
    if (!tvkeditor::SavePictureFile(source, Pattern(columns)).isEmpty()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return;
    }
    auto* field = form.findChild<tvkeditor::PixelGridView*>(QStringLiteral("field"));
    std::printf("-- %d columns\n", columns);

    auto start = Clock::now();
    form.OpenPicture(source);
    Repaint(field->viewport());
    Report("open and show", MillisecondsSince(start));

    constexpr int Steps = 100;
    QScrollBar* bar = field->horizontalScrollBar();
    start = Clock::now();
    for (int step = 1; step <= Steps; ++step) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * step / Steps));
        Repaint(field->viewport());
    }
    Report("scroll to a new place and repaint (each)", MillisecondsSince(start) / Steps);

    start = Clock::now();
    form.SavePicture(copy);
    Report("save", MillisecondsSince(start));

    start = Clock::now();
    form.ApplyTool(tvk::Tool::Invert);
    Repaint(field->viewport());
    Report("invert the whole picture", MillisecondsSince(start));

    start = Clock::now();
    form.picture().undoStack().undo();
    Repaint(field->viewport());
    Report("undo the invert", MillisecondsSince(start));

    start = Clock::now();
    form.picture().SetColumnCount(tvk::PixelGrid::StartColumns);
    form.picture().SetColumnCount(columns);
    Repaint(field->viewport());
    Report("cut to 75 columns and widen again", MillisecondsSince(start));
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    tvkgui::Prompts prompts;
    prompts.showError = [](const QString& text) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    };
    tvkeditor::TForm1 form({}, prompts);
    form.show();
    Repaint(&form);
    std::printf("window shown with 75 columns: peak memory %.1f MB\n", PeakMegabytes());

    OpenScrollSave(form, dir, 1'000'000);
    OpenScrollSave(form, dir, tvk::PixelGrid::MaxColumns);
    return 0;
}
