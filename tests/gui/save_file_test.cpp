/*
 * Checks saving to a file on a real file system: what is written, which error comes back, and what
 * is left in the folder afterwards. The tests save through SaveFile in one call or through
 * SaveStream's Open, Write and Commit, then compare the result with the target's bytes, type or
 * inode. Most failures are brought about for real, with devices, FIFOs, a full disk or folder
 * rights; a failing sync is put in through SetSyncToDisk, which must be set back afterwards. Tests
 * that need rights the user lacks skip themselves.
 */
#include "tvkgui/save_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

#include "tvktest/special_files.h"
#include "tvktest/temp_dir.h"

namespace {

using tvkgui::SaveError;
using tvkgui::SaveFile;
using tvktest::TempDir;

// The length is given because the bytes are not plain text: 3 control bytes and the 11 of "new
// picture" make 14. The \x03 escape ends at the "n", which is no hexadecimal digit; a letter from
// a to f there would be drawn into it.
const QByteArray NewBytes("\x01\x02\x03new picture", 14);

QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Lists hidden files too, so a temporary file whose name starts with a dot is also found. A set
// makes the order of the folder's entries irrelevant.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Gives 0 when the file cannot be examined. Two equal numbers taken before and after a save mean
// the same file was written, and different ones that a new file took its name.
ino_t Inode(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

enum class Target { NewFile, OldFile, NullDevice, FullDevice, ReadFifo, UnreadFifo, Folder };

struct TargetCase {
    const char* name;
    Target target;
    SaveError error;
    // Empty for a success: every string contains the empty one, so the check then passes whatever
    // the text is.
    const char* text;  // part of SaveErrorText, for a failure
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's bytes.
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveTarget : public testing::TestWithParam<TargetCase> {};

// One target of each kind gets the same bytes. Whatever the outcome, a target that was there must
// keep its type, so a device or FIFO may not be replaced by a plain file, and no other name may
// appear beside it.
TEST_P(SaveTarget, IsWrittenOrRefusedAndStaysWhatItWas) {
    const TargetCase& c = GetParam();
    TempDir dir;
    const auto target = dir / "target";
    // Set for ReadFifo alone. It lives to the end of the test, so the FIFO has its reader during
    // the save and can be drained afterwards.
    std::optional<tvktest::ReadFifo> fifo;
    switch (c.target) {
        case Target::NewFile:
            break;
        case Target::OldFile:
            // Much longer than the 14 new bytes, so a save that wrote over the start without
            // cutting the rest would be noticed.
            dir.Write("target", std::string(5000, 'o'));
            break;
        case Target::NullDevice:
        case Target::FullDevice:
            // Making a device node usually needs root, so a failure here skips the case and does
            // not fail it.
            if (!tvktest::MakeDeviceLike(
                    target, c.target == Target::NullDevice ? "/dev/null" : "/dev/full")) {
                GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
            }
            break;
        case Target::ReadFifo:
            fifo.emplace(target);
            ASSERT_TRUE(fifo->IsOpen());
            break;
        case Target::UnreadFifo:
            // Nobody opens this one for reading. A plain blocking open for writing would wait for
            // a reader for ever, so the save has to come back with NoReader.
            ASSERT_EQ(mkfifo(target.c_str(), 0666), 0);
            break;
        case Target::Folder:
            std::filesystem::create_directory(target);
            break;
    }
    // Looks at the target itself without following a link. For NewFile there is nothing yet, which
    // is why the comparison below leaves it out.
    const auto typeBefore = std::filesystem::symlink_status(target).type();

    const tvkgui::SaveResult saved = SaveFile(QPath(target), NewBytes);

    EXPECT_EQ(saved.error, c.error);
    EXPECT_TRUE(tvkgui::SaveErrorText(saved).contains(QString::fromUtf8(c.text)))
        << tvkgui::SaveErrorText(saved).toStdString();
    if (c.target != Target::NewFile) {
        EXPECT_EQ(std::filesystem::symlink_status(target).type(), typeBefore);
    }
    // Only plain files are read back by path. What went into the FIFO is drained through its
    // reader.
    if (c.target == Target::NewFile || c.target == Target::OldFile) {
        EXPECT_EQ(TempDir::Read(target), NewBytes.toStdString());
    }
    if (fifo) {
        EXPECT_EQ(fifo->Drain(), NewBytes.toStdString());
    }
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"target"}) << "a temporary file is left";
}

// The names become part of the test names, so they may hold only letters, digits and underscores,
// and no two may be alike.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveTarget,
    testing::Values(
        TargetCase{"NewFile", Target::NewFile, SaveError::None, ""},
        TargetCase{"OldFile", Target::OldFile, SaveError::None, ""},
        TargetCase{"NullDevice", Target::NullDevice, SaveError::None, ""},
        TargetCase{"FullDevice", Target::FullDevice, SaveError::CannotWrite, "не осталось места"},
        TargetCase{"FifoWithAReader", Target::ReadFifo, SaveError::None, ""},
        TargetCase{"FifoWithoutAReader", Target::UnreadFifo, SaveError::NoReader, "FIFO"},
        TargetCase{"Folder", Target::Folder, SaveError::IsFolder, "папка"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both are refused, each with its own error: an empty name gives NoName, a folder that is not
// there gives CannotOpen with the system's ENOENT kept in `systemError`.
TEST(SaveFile, NoNameOrNoFolderIsRefusedWithoutQtsWarning) {
    TempDir dir;
    const tvkgui::SaveResult unnamed = SaveFile(QString(), NewBytes);
    EXPECT_EQ(unnamed.error, SaveError::NoName);
    EXPECT_EQ(tvkgui::SaveErrorText(unnamed), QStringLiteral("не указано имя файла"));

    const tvkgui::SaveResult nowhere = SaveFile(QPath(dir / "missing" / "p.tvk"), NewBytes);
    EXPECT_EQ(nowhere.error, SaveError::CannotOpen);
    EXPECT_EQ(nowhere.systemError, ENOENT);
}

// The reader of a FIFO goes away while a long save is still writing: the save fails, and the
// program goes on, where SIGPIPE would have ended it.
TEST(SaveFile, AFifoWhoseReaderLeavesFailsTheSaveAndNothingElse) {
    TempDir dir;
    const auto path = dir / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // With O_NONBLOCK the open returns at once though nobody writes yet. Without it the test would
    // wait here and never start the writer.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    tvkgui::SaveResult saved;
    // The 1048576 bytes are meant to be more than the FIFO holds, so the save cannot finish while
    // nobody reads. `saved` belongs to this thread until join() returns.
    std::thread writer([&] { saved = SaveFile(QPath(path), QByteArray(1 << 20, 'x')); });
    // Once the FIFO is full the writer waits in write(); then the reader leaves.
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    // FIONREAD tells how many bytes wait unread. The loop ends once that reaches the FIFO's
    // capacity.
    for (int waiting = 0; waiting < capacity; std::this_thread::yield()) {
        ASSERT_EQ(ioctl(reader, FIONREAD, &waiting), 0);
    }
    // This was the only reader, so the waiting write fails with EPIPE.
    close(reader);
    writer.join();

    EXPECT_EQ(saved.error, SaveError::CannotWrite);
    EXPECT_EQ(saved.systemError, EPIPE);
    EXPECT_TRUE(tvktest::IsFifo(path));
}

// The old file and nothing else is left on a full disk, whether the new one is smaller than
// a write buffer or larger.
TEST(SaveFile, OnAFullDiskFailsAndKeepsTheOldFile) {
    TempDir dir;
    // Declared after `dir`, so it is destroyed before the folder it is mounted in.
    const tvktest::SmallTmpfs disk(dir / "disk");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string old(5000, 'o');
    dir.Write("disk/old.tvk", old);
    // Filled only after the old file is written, which needs room itself. The "filler" expected
    // below comes from here.
    disk.Fill();

    for (const qsizetype size : {36, 200000}) {
        const tvkgui::SaveResult saved =
            SaveFile(QPath(dir / "disk/old.tvk"), QByteArray(size, 'n'));
        EXPECT_EQ(saved.error, SaveError::CannotWrite) << size;
        EXPECT_EQ(tvkgui::SaveErrorText(saved), QStringLiteral("на диске не осталось места"));
        EXPECT_TRUE(TempDir::Read(dir / "disk/old.tvk") == old) << "the old file changed; " << size;
        EXPECT_EQ(Names(dir / "disk"), (std::set<std::string>{"filler", "old.tvk"})) << size;
    }
}

// A disk whose delayed write fails only when the file is synced: what the page cache took is
// not yet on disk, and the save must not pass for done.
int FailingSync(int) {
    // Fails as fsync() does, with -1 and the reason in errno. The test expects this EIO in the
    // result.
    errno = EIO;
    return -1;
}

struct SyncCase {
    const char* name;
    bool oldFile;   // whether there is a file to replace
    bool inPieces;  // SaveStream, as tvktext writes; else SaveFile
};

void PrintTo(const SyncCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedSync : public testing::TestWithParam<SyncCase> {};

// The failure must surface both through SaveFile and through the stream, with EIO as its reason.
// An old file keeps its 5000 bytes, and where there was none no file appears under the name.
TEST_P(FailedSync, FailsTheSaveSayingWhyAndLeavesTheOldFileAlone) {
    const SyncCase& c = GetParam();
    TempDir dir;
    const std::string old(5000, 'o');
    const auto path = dir / "picture.tvk";
    if (c.oldFile) dir.Write("picture.tvk", old);

    // Returns the function in use until now. It is put back before the checks, so the tests that
    // follow sync as usual.
    const tvkgui::SyncToDisk system = tvkgui::SetSyncToDisk(FailingSync);
    tvkgui::SaveResult saved;
    if (c.inPieces) {
        // Each step runs only if the one before succeeded, so `saved` holds the first failure. The
        // stream is destroyed at the end of the block, before the folder is looked at.
        tvkgui::SaveStream stream;
        saved = stream.Open(QPath(path));
        if (saved) saved = stream.Write(NewBytes);
        if (saved) saved = stream.Commit();
    } else {
        saved = SaveFile(QPath(path), NewBytes);
    }
    tvkgui::SetSyncToDisk(system);

    EXPECT_EQ(saved.error, SaveError::CannotWrite);
    EXPECT_EQ(saved.systemError, EIO);
    EXPECT_EQ(tvkgui::SaveErrorText(saved, tvkgui::Language::English),
              QStringLiteral("Input/output error"));
    if (c.oldFile) {
        EXPECT_TRUE(TempDir::Read(path) == old) << "the old file changed";
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"picture.tvk"}) << "a temporary file";
    } else {
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{}) << "a file is left";
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedSync,
                         testing::Values(SyncCase{"OldFileAtOnce", true, false},
                                         SyncCase{"OldFileInPieces", true, true},
                                         SyncCase{"NewFileAtOnce", false, false},
                                         SyncCase{"NewFileInPieces", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last step of a save, the new file renamed over the old one, fails when a folder with
// something in it has taken the old one's place meanwhile: the save says so and leaves no file.
TEST(SaveStream, ACommitThatCannotReplaceTheTargetFailsSayingSo) {
    TempDir dir;
    const auto path = dir / "picture.tvk";
    dir.Write("picture.tvk", "old");
    tvkgui::SaveStream stream;
    ASSERT_TRUE(stream.Open(QPath(path)));
    ASSERT_TRUE(stream.Write(NewBytes));
    // Done after Open and Write have succeeded, so Commit is the first step that can meet the
    // folder. As it is not empty, it cannot simply be removed to make way either.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path / "inside");

    const tvkgui::SaveResult saved = stream.Commit();
    EXPECT_EQ(saved.error, SaveError::CannotCommit);
    EXPECT_EQ(tvkgui::SaveErrorText(saved, tvkgui::Language::English),
              QStringLiteral("the new file cannot replace the old one (Is a directory)"));
    // The folder that came in between must be left with its contents.
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"picture.tvk"}) << "a temporary file";
}

// Runs `save` in a child process as the unprivileged user "nobody"; true when it succeeded.
bool SavesAsNobody(const std::function<bool()>& save) {
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. If either call fails `save` is not run, as root would pass any file
        // rights.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit ends the child without running the exit handlers or flushing the buffered output
        // it copied from the test program.
        _exit(dropped && save() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a child ended by a signal and a nonzero exit all count as not saved.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct FolderCase {
    const char* name;
    std::filesystem::perms folder;
    std::filesystem::perms file;
    bool saved;
    bool sameFile;  // written in place rather than replaced
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderRights : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderRights, OnlyAFolderThatRefusesTheTemporaryFileIsWrittenInPlace) {
    // Only root can switch the child to another user.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    const FolderCase& c = GetParam();
    TempDir dir;
    const auto folder = dir / "folder";
    std::filesystem::create_directory(folder);
    // Root owns both the file and the folder, so "nobody" gets the rights in the last digit of
    // each mode.
    const auto file = dir.Write("folder/out.tvk", "old");
    std::filesystem::permissions(file, c.file);
    std::filesystem::permissions(folder, c.folder);
    // A replacing file is written while the old one still exists, so the two cannot share an inode
    // number.
    const ino_t before = Inode(file);

    const bool saved =
        SavesAsNobody([&] { return static_cast<bool>(SaveFile(QPath(file), NewBytes)); });

    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(TempDir::Read(file), c.saved ? NewBytes.toStdString() : "old");
    // A refused save also leaves the inode as it was, hence `sameFile` is true in that row.
    EXPECT_EQ(Inode(file) == before, c.sameFile);
    EXPECT_EQ(Names(folder), std::set<std::string>{"out.tvk"});
}

using std::filesystem::perms;
// With 0755 "nobody" may enter the folder but not create a file in it. The second row can then
// still write the open file in place, while in the third 0644 forbids that too and the old bytes
// stay.
INSTANTIATE_TEST_SUITE_P(
    AsAnotherUser, FolderRights,
    testing::Values(FolderCase{"WritableFolder", perms::all, perms::all, true, false},
                    FolderCase{"ReadOnlyFolder", perms(0755), perms::all, true, true},
                    FolderCase{"ReadOnlyFolderAndFile", perms(0755), perms(0644), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
